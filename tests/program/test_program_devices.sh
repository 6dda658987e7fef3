#!/usr/bin/env bash
# Where the sound goes, from the command line: with the tests' recording device as the default and
# three more devices beside it (each writing what it plays into a file of its own), --list-devices
# lists them, a line each, without a display; --device refuses an unknown, an ambiguous or a missing
# choice in one line and exit status 2; and the window plays on the device chosen, its standard
# output what it always is.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
velmora=$1
examples=$2
use_scratch_folder
start_recording_device

for device in headphones hdmi_projector hdmi_monitor; do
    cat >>"$ALSA_CONFIG_PATH" <<CONF
pcm.$device {
    type file
    file "$work/$device.raw"
    format "raw"
    slave.pcm { type pulse }
}
CONF
done

# Runs the program without a display; sets CODE, and leaves its output in out.txt and err.txt.
run() { CODE=0; DISPLAY= "$velmora" "$@" >"$work/out.txt" 2>"$work/err.txt" || CODE=$?; }

run --list-devices
[ "$CODE" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "--list-devices: $CODE, $(cat "$work/err.txt")"
diff <(printf 'ALSA: %s\n' default hdmi_monitor hdmi_projector headphones) <(sort "$work/out.txt") ||
    fail "--list-devices does not list the four devices, one a line"
echo "--list-devices: $(paste -sd, "$work/out.txt")"

# words|what standard error says
while IFS='|' read -r words said; do
    eval "run $words"
    [ "$CODE" -eq 2 ] && [ ! -s "$work/out.txt" ] && [ "$(wc -l <"$work/err.txt")" -eq 1 ] &&
        grep -qF -- "$said" "$work/err.txt" || fail "$words: $CODE, $(cat "$work/out.txt" "$work/err.txt")"
    echo "$words: $(cat "$work/err.txt")"
done <<'CASES'
--device hdmi|velmora: "hdmi" names 2 devices: "ALSA: hdmi_projector", "ALSA: hdmi_monitor"
--device=speakers|velmora: no device "speakers" among "ALSA: headphones", "ALSA: hdmi_projector", "ALSA: hdmi_monitor", "ALSA: default"
--device ''|velmora: no device ""
--device|velmora: --device needs a device
--device headphones nowhere|velmora: no data folder "nowhere"
CASES

# No choice plays on the default device, as always; a choice by the one line that holds the text,
# or by the whole line, plays there alone. Standard output is the same for every device.
# choice|the file that gets the sound
while IFS='|' read -r choice file; do
    rm -f "$work"/*.raw
    if [ -z "$choice" ]; then start_velmora "$examples"; else start_velmora --device "$choice" "$examples"; fi
    wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
    click_play
    for _ in $(seq 200); do
        [ "$(stat -c %s "$work/$file.raw" 2>/dev/null || echo 0)" -ge $((8 * 1024 * 2 * 4)) ] && break
        sleep 0.05
    done
    click_stop
    close_and_expect_clean_exit "$window"
    [ "$(stat -c %s "$work/$file.raw" 2>/dev/null || echo 0)" -ge $((8 * 1024 * 2 * 4)) ] ||
        fail "\"$choice\": nothing reached $file"
    for other in "$work"/*.raw; do
        [ "$other" = "$work/$file.raw" ] || [ ! -s "$other" ] || fail "\"$choice\": $(basename "$other") played too"
    done
    [ ! -s "$work/err.txt" ] || fail "\"$choice\" said: $(cat "$work/err.txt")"
    if [ -z "$choice" ]; then
        cp "$work/out.txt" "$work/out-default.txt"
    else
        diff "$work/out-default.txt" "$work/out.txt" || fail "--device \"$choice\": standard output differs"
    fi
    echo "\"$choice\": played on $file"
done <<'CASES'
|capture
HEADPHONES|headphones
ALSA: hdmi_monitor|hdmi_monitor
CASES

stop_recording_device
echo "PASS"
