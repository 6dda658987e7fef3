#!/usr/bin/env bash
# A MIDI controller on JACK, as a performer uses one: Velmora's MIDI input (Velmora:midi_in) is on a
# JACK server of the test's own from the start, whatever device plays. Controls learn a controller or
# a note by Ctrl+L (Ctrl+Shift+L for the band's lower thumb) and from their right-click menu, while
# the title says which control waits and Escape cancels; each binding shows in the control's
# description. Then notes press Play and Stop and controllers move master, the blend, the file
# number and the band's lower thumb: each value follows in steps (read through the screen-reader
# bridge), and the recording of what played holds, buffer for buffer, the sound of the same moves
# made by hand (computed headless by velmora_replay). A flood of a knob's messages ends at its last
# value; a table of malformed byte streams moves only what their whole messages say; a source
# checked in the audio settings is connected and remembered; a binding
# forgotten from the menu moves nothing; bindings come back at the next start, and the audio
# settings list them and forget them all. Standard output is
# the program's own lines, standard error stays empty (no ALSA sequencer in a container: quiet).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK VELMORA_JACK_CLIENT
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
moves=(load master 0.7 blend 1.008 file 4 band-low 273)
mkdir "$work/expected"
"$VELMORA_REPLAY" "$EXAMPLES" "$work/expected" "${moves[@]}" >"$work/expected/analysis.txt" || fail "velmora_replay failed"
start_recording_device
start_jack_server 48000 # after the recording device, which sets JACK's server name for its own ends

send() { "$VELMORA_JACK_CLIENT" send Velmora:midi_in "$@" || fail "could not send MIDI ($*)"; }
value_of() { a11y tree | awk -F'|' -v name="$1" '$3 == name { split($4, v, " "); print v[1]; exit }'; }
expect_value() # control value
{
    for _ in $(seq 100); do
        [ "$(value_of "$1")" = "$2" ] && return 0
        sleep 0.05
    done
    fail "$1 is $(value_of "$1"), not $2"
}
expect_binding() # control text
{
    grep -qF "MIDI: $2." <<<"$(a11y description "$1")" || fail "$1's description does not tell its binding: $(a11y description "$1")"
}
waiting_for() # control
{
    wait_for_window "^Velmora - move a MIDI control for $1 \\(Escape cancels\\)\$" >/dev/null ||
        fail "the title does not say that $1 waits: $(xdotool getwindowname "$window")"
}
settled() { wait_for_window '^Velmora$' >/dev/null || fail "the title still says: $(xdotool getwindowname "$window")"; }
menu_item() # part item-number: the right-click menu's item, chosen by keys
{
    right_click_control "$1"
    sleep 0.3
    xdotool key --delay 80 $(printf 'Down %.0s' $(seq "$2")) Return
}

start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
a11y wait-app
for _ in $(seq 100); do grep -qx 'Velmora:midi_in' <<<"$(jack_lsp 2>/dev/null)" && break; sleep 0.1; done
grep -qx 'Velmora:midi_in' <<<"$(jack_lsp 2>/dev/null)" || fail "no Velmora:midi_in on the JACK server"

echo "-- learning"
learn_by_key() # control [keys]
{
    a11y focus "$1"
    sleep 0.2
    xdotool windowfocus --sync "$window" key "${2:-ctrl+l}"
}

learn_by_key master
waiting_for master
send b00740
settled
expect_binding master "controller 7, channel 1"
expect_value master 0.5 # the message that teaches moves nothing

menu_item blend 1
waiting_for 'omega baryon config'
send b11040
settled
expect_binding 'omega baryon config' "controller 16, channel 2"

learn_by_key 'omega vacuum file number'
waiting_for 'omega vacuum file number'
xdotool key Escape
settled
send b01440
expect_value 'omega vacuum file number' 1
xdotool key ctrl+l
waiting_for 'omega vacuum file number'
send b01440
settled

learn_by_key bpf ctrl+shift+l # the band's lower thumb
waiting_for 'bpf lower thumb'
send b01540
settled
expect_binding 'bpf lower thumb' "controller 21, channel 1"

menu_item play 1
waiting_for Play
send 903c64
settled
menu_item stop 1
waiting_for Stop
send 903e64
settled
expect_binding Play "note 60, channel 1"
echo "learned: master, the blend and the band's lower thumb by key and menu, Play and Stop by notes"

echo "-- playing by MIDI"
send 903c64 # Play
let_play
send b00759
expect_value master 0.7
let_play
send b11040
expect_value 'omega baryon config' 1.008
let_play
send b01460
expect_value 'omega vacuum file number' 4
let_play
send b0150a
expect_value 'bpf lower thumb' 273
let_play 16
send 903e64 # Stop
for _ in $(seq 100); do [ "$(a11y text 'ready, push play ->' 2>/dev/null)" ] && break; sleep 0.05; done

echo "-- a flood, then malformed streams"
"$VELMORA_JACK_CLIENT" sweep Velmora:midi_in 2 1000 b0 7 || fail "the flood was not sent"
expect_value master 1
# name|events|master's value after them
while IFS='|' read -r name events value; do
    send $events
    expect_value master "$value"
    echo "$name: master $value"
done <<CASES
running status|b00710 0720 0730|0.38
real-time bytes inside a message|f8b0 fe07 ff29|0.32
a long system exclusive, then a change|f0$(printf '01%.0s' $(seq 2000))f7 b00740|0.5
a message cut short, then a whole one|b007 b00750|0.63
data without a status, after a system message|f6 0745 4545|0.63
a system exclusive cut by a change|f00102b00760|0.76
another channel, another controller|b10770 b00870|0.76
pitch bend and program change|e00070 c005|0.76
CASES

echo "-- a source chosen in the audio settings"
"$VELMORA_JACK_CLIENT" offer 30 b0074c >"$work/offer.txt" 2>&1 &
offer_pid=$!
source_box="Take MIDI from JACK: velmora-test-client:midi_out"
for _ in $(seq 100); do grep -qx 'velmora-test-client:midi_out' <<<"$(jack_lsp 2>/dev/null)" && break; sleep 0.1; done
xdotool windowfocus --sync "$window" key ctrl+comma
a11y wait "toggle button" "$source_box"
a11y press "$source_box"
dialog=$(wait_for_window '^Audio settings$') || fail "no audio settings window"
timeout 10 xdotool windowfocus --sync "$dialog" key Return
wait_for_window_gone "$dialog" || fail "Return did not close the audio settings"
wait "$offer_pid" || fail "the source was not connected: $(cat "$work/offer.txt")"
expect_value master 0.6
grep -qF 'name="midiSources" val="JACK: velmora-test-client:midi_out"' "$HOME/.config/velmora/Velmora.settings" ||
    fail "the settings do not keep the source: $(cat "$HOME/.config/velmora/Velmora.settings")"
echo "the source checked in the audio settings moved master"

echo "-- forgetting"
menu_item master 2
for _ in $(seq 50); do grep -q "MIDI:" <<<"$(a11y description master)" || break; sleep 0.1; done
! grep -q "MIDI:" <<<"$(a11y description master)" || fail "master still tells a binding"
send b0077f
sleep 0.5
expect_value master 0.6
close_and_expect_clean_exit "$window"
stop_recording_device
expect_recorded_states 0 1 2 3 4
{ echo "Outputting on 2 channels"; cat "$work/expected/analysis.txt"; } | diff - "$work/out.txt" ||
    fail "the program's standard output differs from its output without MIDI"
[ ! -s "$work/err.txt" ] || fail "the program said: $(cat "$work/err.txt")"

echo "-- the next start"
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || fail "no analysis lines"
a11y wait-app
expect_binding 'omega baryon config' "controller 16, channel 2"
! grep -q "MIDI:" <<<"$(a11y description master)" || fail "master's forgotten binding came back"
for _ in $(seq 100); do grep -qx 'Velmora:midi_in' <<<"$(jack_lsp 2>/dev/null)" && break; sleep 0.1; done
send b1107f
expect_value 'omega baryon config' 2

echo "-- the JACK server stops and comes back: MIDI comes in again"
stop_jack_server
start_jack_server 48000
for _ in $(seq 100); do grep -qx 'Velmora:midi_in' <<<"$(jack_lsp 2>/dev/null)" && break; sleep 0.1; done
grep -qx 'Velmora:midi_in' <<<"$(jack_lsp 2>/dev/null)" || fail "Velmora did not join the server again"
send b11000
expect_value 'omega baryon config' 0
send b1107f
expect_value 'omega baryon config' 2

echo "-- every binding, forgotten from the audio settings"
xdotool windowfocus --sync "$window" key ctrl+comma
a11y wait "push button" "Forget all MIDI controls"
a11y tree >"$work/tree.txt"
grep -qF '|label|MIDI controls: omega baryon config: controller 16, channel 2;' "$work/tree.txt" ||
    fail "the audio settings do not list the bindings: $(grep 'MIDI controls' "$work/tree.txt")"
a11y press "Forget all MIDI controls"
dialog=$(wait_for_window '^Audio settings$') || fail "no audio settings window"
timeout 10 xdotool windowfocus --sync "$dialog" key Return
wait_for_window_gone "$dialog" || fail "Return did not close the audio settings"
! grep -q "MIDI:" <<<"$(a11y description 'omega baryon config')" || fail "the blend still tells a binding"
send b11000
sleep 0.5
expect_value 'omega baryon config' 2
close_and_expect_clean_exit "$window"
grep -q 'name="midiBindings" val=""' "$HOME/.config/velmora/Velmora.settings" ||
    fail "the settings still hold bindings: $(cat "$HOME/.config/velmora/Velmora.settings")"
# The recording device has gone: that is all it may say.
! grep -vxF 'Velmora: no audio output device; there will be no sound' "$work/err.txt" ||
    fail "the program said: $(cat "$work/err.txt")"

stop_jack_server
stop_accessibility_bus
echo "PASS"
