#!/usr/bin/env bash
# The audio settings as a screen reader meets them: under a private session bus with AT-SPI's bus,
# Ctrl+, opens "Audio settings", whose device list is named and read (the sound system's default
# first, then each device by its line) with the chosen one's rate beside it; the arrow keys choose
# a device, Return takes it, and Play then sends the sound there alone. The check box that connects
# JACK's ports to the system's playback is named, checked, and cleared by a press. The choices are
# remembered: the next start plays there too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
start_recording_device

add_recording_devices headphones hdmi_projector

start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
a11y wait-app

timeout 10 xdotool windowfocus --sync "$window" key ctrl+comma
a11y wait "combo box" "Output device"
a11y tree >"$work/tree.txt"
for row in '|combo box|Output device|' '|label|Rate: ' '|push button|OK|' '|push button|Cancel|'; do
    grep -qF -- "$row" "$work/tree.txt" || { cat "$work/tree.txt"; fail "the audio settings show no $row"; }
done
[ "$(a11y text 'Output device')" = "The sound system's default" ] || fail "the list does not start at the default"

connect="Connect JACK's ports to the system's playback"
grep -qE -- "\|(check box|toggle button)\|$connect\|.*\bchecked\b" "$work/tree.txt" ||
    { cat "$work/tree.txt"; fail "the audio settings show no checked \"$connect\""; }
a11y press "$connect"
checked() { grep -qE -- "\|$connect\|.*\bchecked\b" <<<"$(a11y tree)"; }
for _ in $(seq 50); do
    checked || break
    sleep 0.1
done
! checked || fail "pressing \"$connect\" did not clear it"

dialog=$(wait_for_window '^Audio settings$') || fail "no audio settings window"
timeout 10 xdotool windowfocus --sync "$dialog" key Down
for _ in $(seq 50); do
    [ "$(a11y text 'Output device')" = "ALSA: headphones" ] && break
    sleep 0.1
done
[ "$(a11y text 'Output device')" = "ALSA: headphones" ] || fail "Down did not choose the first device"
timeout 10 xdotool windowfocus --sync "$dialog" key Return
wait_for_window_gone "$dialog" || fail "Return did not take the choice"
grep -q 'name="connectJackPorts" val="0"' "$HOME/.config/velmora/Velmora.settings" ||
    fail "the settings do not keep JACK's ports unconnected: $(cat "$HOME/.config/velmora/Velmora.settings")"

a11y press Play
wait_for_sound_in headphones
a11y press Stop
[ ! -s "$work/capture.raw" ] || fail "the default device played too"
close_and_expect_clean_exit "$window"

# The next start plays on the device chosen.
rm -f "$work"/*.raw
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || fail "no analysis lines the second time"
click_play
wait_for_sound_in headphones
click_stop
close_and_expect_clean_exit "$window"
[ ! -s "$work/err.txt" ] || fail "the program said: $(cat "$work/err.txt")"
stop_recording_device
stop_accessibility_bus
echo "PASS"
