#!/usr/bin/env bash
# Play and Stop clicked in fast alternation, 500 clicks (fewer under a sanitizer), on the real
# window with the recording device as the default output: after each batch the window answers a
# click, and the sound has stopped as the batch's last click asked; Play still sounds afterwards,
# and Close ends the program at once. (A Stop that held the message thread while PortAudio waited
# for the device, about a second each, would leave the window frozen for minutes.)
set -euo pipefail
# Fewer under a sanitizer: tests/CMakeLists.txt sets them there.
per_batch=${VELMORA_CLICKS_PER_BATCH:-20} # Play/Stop clicks sent back to back between two checks
clicks=${VELMORA_CLICKS:-500}
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA
use_scratch_folder

start_recording_device
start_velmora

# Clicks the master's track at its row $1 and waits until the slider is drawn anew: the message
# thread has then handled every click sent before this one. The click goes without xdotool's pause
# after it, as fast as the X server takes it. How long the answer took is only told (answered_ms):
# a busy machine has taken seconds where an idle one takes 300 ms, and speed is for benchmarks to
# measure. A window that never answers fails, after a minute at the least (600 looks of the master),
# well past any busy machine's answer; and the test's timeout, 300 s, ends one whose every Stop
# holds it for the device's second.
expect_answer() # row, what came before the click
{
    local before start
    before=$(part_look master)
    start=$(date +%s%N)
    xdotool mousemove $(screen_point master "" "$1") click --delay 0 1
    for _ in $(seq 600); do
        if [ "$(part_look master)" != "$before" ]; then
            answered_ms=$((($(date +%s%N) - start) / 1000000))
            return 0
        fi
        sleep 0.1
    done
    fail "$2, the window never answered a click on the master"
}

# Each check moves the master to the other of two rows, so every check changes the picture.
heights=(54 130)
expect_answer "${heights[0]}" "idle"

# Every batch is sent back to back in one xdotool call (Play, Stop, Play, Stop, ...); then the
# window must answer a click on the master, so it answers throughout, and the sound must have
# stopped, as the batch's last click, Stop, asked.
batch=()
for _ in $(seq $((per_batch / 2))); do
    batch+=(mousemove $(screen_point play) click --delay 0 1)
    batch+=(mousemove $(screen_point stop) click --delay 0 1)
done
slowest=0
for round in $(seq $((clicks / per_batch))); do
    xdotool "${batch[@]}"
    expect_answer "${heights[$((round % 2))]}" "after $((round * per_batch)) Play/Stop clicks"
    wait_until_device_idle
    [ "$answered_ms" -gt "$slowest" ] && slowest=$answered_ms
done
echo "$clicks Play/Stop clicks; the window answered every check (the slowest in $slowest ms), and played nothing after each batch's last Stop"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the clicks"

# The device still plays: a last Play writes to the recording.
rm -f "$work/capture.raw"
click_play
for _ in $(seq 100); do
    [ -s "$work/capture.raw" ] && break
    sleep 0.1
done
[ -s "$work/capture.raw" ] || fail "Play after the clicks recorded nothing"
click_stop

close_and_expect_clean_exit "$window"
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "unexpected output on standard error"; }
stop_recording_device
echo "PASS"
