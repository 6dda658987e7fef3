#!/usr/bin/env bash
# Velmora on a machine without any sound output, for each way ALSA can have none: it starts,
# says once why there will be no sound, loads, lets Play and Stop be pressed without harm (Play
# says why it does nothing, on standard error and in the title), and quits cleanly, with nothing
# but its own lines on standard error.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES
use_scratch_folder
export HOME=$work

# name|ALSA configuration ("absent": ALSA_CONFIG_PATH names a file that is not there)
cases=(
    'a default on a card that does not exist|pcm.!default { type hw card 99 }'
    'an empty configuration|'
    'no configuration file|absent'
    'only a device that is not the default|pcm.quiet { type null }'
)

for entry in "${cases[@]}"; do
    name=${entry%%|*}
    configuration=${entry#*|}
    echo "-- $name"
    rm -f "$work/asound.conf"
    [ "$configuration" = absent ] || printf '%s\n' "$configuration" >"$work/asound.conf"
    export ALSA_CONFIG_PATH=$work/asound.conf

    start_velmora
    grep -q "^Outputting on 2 channels$" "$work/out.txt" || fail "$name: the set-up line is missing"
    grep -q "^Velmora: no audio output device; there will be no sound$" "$work/err.txt" ||
        { cat "$work/err.txt"; fail "$name: the program did not say that it has no sound output"; }

    click_play # before any load
    click_stop
    click_load
    choose_folder "$EXAMPLES"
    wait_for_output "$work/out.txt" "^file 14 " || fail "$name: the example data did not load"
    for _ in 1 2; do
        click_play
        click_stop
    done
    wait_for_output "$work/err.txt" "^Velmora: no audio output device, so Play does nothing$" ||
        { cat "$work/err.txt"; fail "$name: Play did not say why it does nothing"; }
    wait_for_window '^Velmora - no audio output device, so Play does nothing$' >/dev/null ||
        fail "$name: the title did not say why Play does nothing"
    kill -0 "$pid" 2>/dev/null || fail "$name: the program ended while Play and Stop were pressed"

    close_and_expect_clean_exit "$window"
    if grep -v '^Velmora: ' "$work/err.txt" >"$work/foreign.txt"; then
        cat "$work/foreign.txt"
        fail "$name: standard error carries lines that are not Velmora's"
    fi
    echo "$name: started, loaded and quit without sound"
done
echo "PASS"
