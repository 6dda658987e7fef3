#!/usr/bin/env bash
# The accessibility bus is outside input: any program of the session can call the bridge and send
# it signals. Under a private session bus with AT-SPI's bus, a client of the bus does what a
# careless or hostile one could (tests/tools/bus_client.cpp), and the window stays the user's:
# - ten presses of Load sent before any answer is read open one browser, Velmora's own or the
#   desktop's (a stand-in zenity that waits), and the nine that land behind it answer false;
# - a registration of a listener sent by an ordinary client brings no event, the registry's does;
# - a flood of value sets leaves the keyboard answered while it goes on, and the control ends at
#   the last value set;
# - with a screen reader listening and the bus stopped (SIGSTOP), 30,000 keys moving a slider queue
#   more events than the socket takes (16 MiB for root), and the window's close still ends the
#   program.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_BUS_CLIENT
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
start_recording_device # HOME is $work/home
mkdir -p "$HOME/Music"

client() { AT_SPI_BUS_ADDRESS=$a11y_address timeout 120 "$VELMORA_BUS_CLIENT" "$@"; }

# The desktop's browser as JUCE starts it: found on the PATH (zenity, or kdialog on KDE), a
# process of its own that the window waits for. This one notes each start and waits until told to
# go, then cancels.
mkdir "$work/bin"
for browser in zenity kdialog; do
    cat >"$work/bin/$browser" <<EOF
#!/bin/sh
echo "\$*" >>"$work/zenity.log"
while [ ! -e "$work/zenity.go" ]; do sleep 0.1; done
exit 1
EOF
    chmod +x "$work/bin/$browser"
done

echo "-- ten presses of Load at once"
for browser in builtin desktop; do
    rm -f "$work/zenity.log" "$work/zenity.go"
    VELMORA_FILE_BROWSER=$browser PATH="$work/bin:$PATH" start_velmora
    a11y wait-app
    answers=$(client press Load 10)
    [ "$answers" = "true 1 false 9 error 0" ] || fail "$browser browser: ten presses answered \"$answers\""
    if [ "$browser" = builtin ]; then
        dialog=$(wait_for_dialog '^choose data folder\.\.\.$' "the folder browser") || exit 1
        browsers=$(xdotool search --onlyvisible --name '^choose data folder\.\.\.$' | wc -l)
        [ "$browsers" -eq 1 ] || fail "ten presses opened $browsers folder browsers"
        timeout 10 xdotool windowfocus --sync "$dialog" key Escape
        wait_for_window_gone "$dialog" || fail "Escape did not close the folder browser"
    else
        wait_for_output "$work/zenity.log" . || fail "the desktop's browser was not started"
        [ "$(wc -l <"$work/zenity.log")" -eq 1 ] || fail "ten presses started $(wc -l <"$work/zenity.log") desktop browsers"
        touch "$work/zenity.go"
    fi
    a11y wait "push button" Play # behind a browser, the window's controls are not shown
    # The window takes presses again once the browser is gone (a refused press fails here).
    a11y press Play
    a11y press Stop
    close_and_expect_clean_exit "$window"
    a11y wait-gone
    echo "$browser browser: $answers, one browser"
done

start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
a11y wait-app

# Events seen on the bus from the program while the blend is moved over OSC, after "watching".
events_of_a_move() # file value
{
    client watch 3 >"$1" &
    local watcher=$!
    wait_for_output "$1" '^watching' || fail "the bus client did not start watching"
    send_osc omegaB_DM "$2"
    wait "$watcher"
}

echo "-- a listener's registration sent by an ordinary client"
exec {forger}> >(client forge-event Object:PropertyChange >/dev/null)
events_of_a_move "$work/forged.txt" 1.0
exec {forger}>&-
[ "$(grep -vc '^watching' "$work/forged.txt")" -eq 0 ] ||
    { cat "$work/forged.txt"; fail "a forged registration brought events"; }
start_listening "$work/listened.txt" object:property-change
events_of_a_move "$work/registered.txt" 0.5
stop_listening
grep -q '^org.a11y.atspi.Event.Object.PropertyChange|accessible-value' "$work/registered.txt" ||
    { cat "$work/registered.txt"; fail "the registry's registration brought no event"; }
echo "forged: no event; the registry's: $(grep -vc '^watching' "$work/registered.txt") events"

echo "-- a flood of value sets while the keyboard is used"
client set 'omega baryon config' 200 15 0.5 1.5 >"$work/flood.txt" &
flood=$!
sleep 1 # the flood under way
timeout 10 xdotool windowfocus --sync "$window" key ctrl+r
wait_for_window '^Velmora - recording to velmora-[0-9-]*\.wav$' 600 >/dev/null ||
    fail "Ctrl+R during the flood did not start a recording"
kill -0 "$flood" 2>/dev/null || fail "Ctrl+R was answered only when the flood had ended"
wait "$flood" || fail "the flooding client failed: $(cat "$work/flood.txt")"
read -r _ sent _ answered _ errors <"$work/flood.txt"
[ "$sent" -gt 200 ] && [ "$answered" -eq "$sent" ] && [ "$errors" -eq 0 ] ||
    fail "the flood: $(cat "$work/flood.txt")"
a11y tree >"$work/tree.txt"
grep -q "^2|slider|omega baryon config|1.5 " "$work/tree.txt" ||
    { grep "omega baryon" "$work/tree.txt"; cat "$work/flood.txt"; fail "the blend did not end at the last value set"; }
timeout 10 xdotool windowfocus --sync "$window" key ctrl+r
echo "flood: $(cat "$work/flood.txt"); Ctrl+R answered during it"

echo "-- a bus that stops reading while a screen reader listens"
start_listening "$work/stopped.txt" object:property-change
send_osc omegaB_DM 0.25 # heard: the program knows that a screen reader listens
wait_for_output "$work/stopped.txt" '^object:property-change' || fail "the screen reader heard no move"
daemon=$(pgrep -P "$launcher_pid" dbus-daemon) || fail "no bus daemon under the launcher"
kill -STOP "$daemon"
click_master_to_0_7 # and the keyboard with it
timeout 120 xdotool key --delay 0 --repeat 15000 Up Down
close_window "$window"
wait_for_exit "$pid" 30
kill -CONT "$daemon"
pid=""
[ "$EXIT_CODE" -eq 0 ] || { cat "$work/err.txt"; fail "exit code $EXIT_CODE"; }
stop_listening
stop_recording_device
stop_accessibility_bus
echo "PASS"
