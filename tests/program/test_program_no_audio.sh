#!/usr/bin/env bash
# Velmora on a machine without any sound output: it starts, says once why there will be no
# sound, loads, lets Play and Stop be pressed without harm, and quits cleanly.
set -euo pipefail
velmora=$1
examples=$2
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work
source "$(dirname "$0")/lib.sh"

# ALSA's default device names a sound card that does not exist.
printf 'pcm.!default { type hw card 99 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH=$work/asound.conf

"$velmora" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || { cat "$work/err.txt"; fail "no Velmora window"; }
locate_panel "$window"
grep -q "^Outputting on 2 channels$" "$work/out.txt" || fail "the set-up line is missing"
grep -q "no audio output device; there will be no sound" "$work/err.txt" ||
    { cat "$work/err.txt"; fail "the program did not say that it has no sound output"; }

click_panel 317 322 # Play before any load
click_panel 397 322 # Stop
click_panel 40 322  # Load
choose_folder "$examples"
wait_for_output "$work/out.txt" "^file 14 " || fail "the example data did not load"
for _ in 1 2; do
    click_panel 317 322
    click_panel 397 322
done
wait_for_output "$work/err.txt" "so Play does nothing" || fail "Play did not say why it does nothing"
kill -0 "$pid" 2>/dev/null || fail "the program ended while Play and Stop were pressed"

close_and_expect_clean_exit "$window"
echo "PASS"
