#!/usr/bin/env bash
# Where the sound goes: with the tests' recording device as the default and three more devices
# beside it (each writing what it plays into a file of its own), --list-devices lists them, a line
# each, without a display; --device refuses an unknown, an ambiguous or a missing choice in one line
# and exit status 2; the window plays on the device chosen, its standard output what it always is.
# A device remembered from the audio settings plays; one that is gone leaves the default device
# playing, says so in the title and on standard error, and is played on again, the title cleared,
# when Play finds it back; the settings keep it all along. A device that goes away while it plays
# (its server killed) stops the sound, says so in the title, and Play plays again once it is back.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA VELMORA_EXECUTABLE EXAMPLES
use_scratch_folder
start_recording_device

add_recording_devices headphones hdmi_projector hdmi_monitor

DISPLAY= run_velmora --list-devices
[ "$CODE" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "--list-devices: $CODE, $(cat "$work/err.txt")"
# ALSA's are this test's own; a desktop may have another sound system's beside them (OSS's /dev/dsp).
diff <(printf 'ALSA: %s\n' default hdmi_monitor hdmi_projector headphones) <(grep '^ALSA: ' "$work/out.txt" | sort) ||
    fail "--list-devices does not list the four devices, one a line"
! grep -vqE '^[^:]+: .+$' "$work/out.txt" || fail "a line of --list-devices is not \"<sound system>: <device>\""
echo "--list-devices: $(paste -sd, "$work/out.txt")"

# words|what standard error says
while IFS='|' read -r words said; do
    eval "DISPLAY= run_velmora $words"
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
    if [ -z "$choice" ]; then start_velmora "$EXAMPLES"; else start_velmora --device "$choice" "$EXAMPLES"; fi
    wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
    click_play
    wait_for_sound_in "$file"
    click_stop
    close_and_expect_clean_exit "$window"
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

echo "-- a remembered device that is gone, then back"
write_settings "outputDevice=ALSA: usb_interface"
rm -f "$work"/*.raw
start_velmora "$EXAMPLES"
notice='the sound device "ALSA: usb_interface" is not there; the default device plays'
wait_for_window "^Velmora - $notice\$" >/dev/null || fail "the title did not say that the remembered device is gone"
grep -qxF "Velmora: $notice" "$work/err.txt" || fail "standard error did not say so: $(cat "$work/err.txt")"
wait_for_output "$work/out.txt" "^file 14 " || fail "no analysis lines"
click_play
let_play
click_stop
add_recording_devices usb_interface
played_before=$(stat -c %s "$work/capture.raw")
click_play
wait_for_sound_in usb_interface
click_stop
[ "$(stat -c %s "$work/capture.raw")" -eq "$played_before" ] || fail "the default device played on"
wait_for_window '^Velmora$' >/dev/null || fail "the title still says the device is gone"
close_and_expect_clean_exit "$window"
grep -q 'name="outputDevice" val="ALSA: usb_interface"' "$settings" || fail "the settings lost the device: $(cat "$settings")"
echo "gone: the default played, the title said so; back: played there, the title cleared"

echo "-- the device goes away while it plays, and comes back"
rm -f "$work"/*.raw "$settings"
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || fail "no analysis lines"
click_play
wait_for_sound_in capture
kill -KILL "$pulse_pid"
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
stopped='the sound device stopped playing; the sound stopped'
wait_for_window "^Velmora - $stopped\$" >/dev/null || fail "the title did not say that the sound stopped"
grep -qxF "Velmora: $stopped" "$work/err.txt" || fail "standard error did not say so: $(cat "$work/err.txt")"
start_recording_device
click_play
wait_for_sound_in capture
wait_for_window '^Velmora$' >/dev/null || fail "the title still says the sound stopped"
close_and_expect_clean_exit "$window"
echo "gone mid-play: the title said so, the window went on; back: Play played"

stop_recording_device
echo "PASS"
