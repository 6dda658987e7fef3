#!/usr/bin/env bash
# Velmora as a JACK client, on a JACK server of the test's own at 48 kHz: --list-devices lists the
# server; chosen, Play makes the client "Velmora" with out_1 and out_2, connected to the system's
# playback, both sounding. A connection the user takes away stays away across Stop and Play. Cycles
# the server misses are counted in the title while the sound plays, and go from it at Stop. The
# server stopped mid-play: the title and standard error say so and the window goes on; Play then
# plays on the default device, saying that JACK is not there; the server back, Play plays on JACK
# again. With the connection turned off in the settings, the ports are made unconnected.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_JACK_CLIENT
use_scratch_folder
start_recording_device
start_jack_server 48000
line="JACK: $JACK_DEFAULT_SERVER server"

DISPLAY= "$VELMORA" --list-devices >"$work/devices.txt" 2>"$work/err.txt" || fail "--list-devices failed"
grep -qxF "$line" "$work/devices.txt" || fail "--list-devices does not list the server: $(cat "$work/devices.txt")"

# Velmora's ports and what each is connected to, one "port -> connection" a line.
connections()
{
    jack_lsp -c 2>/dev/null | awk '/^[^ ]/ { port = $0 } /^ / { sub(/^ +/, ""); print port " -> " $0 }' |
        grep '^Velmora' || true
}

wait_for_ports()
{
    for _ in $(seq 100); do
        [ "$(jack_lsp 2>/dev/null | grep -c '^Velmora:out_[12]$')" -eq 2 ] && return 0
        sleep 0.1
    done
    fail "Velmora's ports did not appear: $(jack_lsp 2>&1 | paste -sd,)"
}

expect_sound_on() # port...
{
    local port peak
    for port in "$@"; do
        peak=$("$VELMORA_JACK_CLIENT" peak "$port" 0.5) || fail "could not listen to $port"
        awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "$port is silent (peak $peak)"
    done
}

# The title as it is, underruns and all.
wait_for_title() # regex
{
    for _ in $(seq 200); do
        [[ $(xdotool getwindowname "$window" 2>/dev/null) =~ $1 ]] && return 0
        sleep 0.1
    done
    fail "the title is '$(xdotool getwindowname "$window")', not /$1/"
}

start_velmora --device "$line" "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
click_play
wait_for_ports
diff <(printf '%s\n' 'Velmora:out_1 -> system:playback_1' 'Velmora:out_2 -> system:playback_2') <(connections) ||
    fail "the ports are not connected to the system's playback"
expect_sound_on Velmora:out_1 Velmora:out_2
echo "playing: $(connections | paste -sd,)"

jack_disconnect Velmora:out_2 system:playback_2
click_stop
click_play
expect_sound_on Velmora:out_1
[ "$(connections)" = 'Velmora:out_1 -> system:playback_1' ] || fail "Play connected again: $(connections | paste -sd,)"
echo "a connection taken away stays away"

"$VELMORA_JACK_CLIENT" late 1 || fail "the late client did not run"
wait_for_title '^Velmora - [0-9]+ underruns?$'
echo "late cycles: $(xdotool getwindowname "$window")"
# What every other test waits for holds with the count there too.
wait_for_window '^Velmora$' 20 >/dev/null || fail "wait_for_window does not leave the count of underruns out"
click_stop
wait_for_title '^Velmora$'

click_play
expect_sound_on Velmora:out_1
stop_jack_server
gone="^Velmora - the JACK server stopped.*; the sound stopped\$"
wait_for_title "$gone"
grep -qE "^Velmora: the JACK server stopped.*; the sound stopped\$" "$work/err.txt" ||
    fail "standard error did not say the server stopped: $(cat "$work/err.txt")"
echo "server stopped: $(xdotool getwindowname "$window")"

played_before=$(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0)
click_play
wait_for_title "^Velmora - the sound device \"$line\" is not there; the default device plays\$"
for _ in $(seq 100); do
    [ "$(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0)" -gt $((played_before + 8 * 8192)) ] && break
    sleep 0.05
done
[ "$(stat -c %s "$work/capture.raw")" -gt $((played_before + 8 * 8192)) ] || fail "the default device did not play"
click_stop

start_jack_server 48000
click_play
wait_for_ports
expect_sound_on Velmora:out_1 Velmora:out_2
# The problem is withdrawn; a loaded machine may have brought an underrun meanwhile.
wait_for_title '^Velmora( - [0-9]+ underruns?)?$'
echo "server back: Play plays on JACK again, $(connections | paste -sd,)"
close_and_expect_clean_exit "$window"

echo "-- the connection turned off"
write_settings "outputDevice=$line" connectJackPorts=0
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || fail "no analysis lines"
click_play
wait_for_ports
expect_sound_on Velmora:out_1
[ -z "$(connections)" ] || fail "the ports were connected: $(connections | paste -sd,)"
close_and_expect_clean_exit "$window"
echo "made unconnected"

stop_jack_server
stop_recording_device
echo "PASS"
