#!/usr/bin/env bash
# Play and Stop clicked in fast alternation, 500 clicks (fewer under a sanitizer), on the real window with the recording
# device as the default output: the window keeps answering clicks all along, Play still sounds
# afterwards, and Close ends the program at once. (A Stop that held the message thread while
# PortAudio waited for the device, about a second each, would leave the window frozen for minutes.)
set -euo pipefail
# Fewer under a sanitizer: tests/CMakeLists.txt sets them there.
per_batch=${VELMORA_CLICKS_PER_BATCH:-20} # Play/Stop clicks sent back to back between two checks
clicks=${VELMORA_CLICKS:-500}
# An idle window shows a click in about 300 ms here, screenshots included, and a busy machine has
# taken 2.7 s; a Stop that held the message thread for the device would make each batch's ten
# Stops take ten seconds or more. The bound lies between, and a sanitizer's slower clicks get more.
answer_bound_ms=${VELMORA_CLICK_ANSWER_BOUND_MS:-6000}
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA
use_scratch_folder


start_recording_device
start_velmora

# Clicks the master's track at its row $1 and prints how many milliseconds passed until the slider
# was drawn anew: the message thread has then handled every click sent before this one. The click
# goes without xdotool's pause after it, as fast as the X server takes it.
answer_ms()
{
    local before start
    before=$(part_look master)
    start=$(date +%s%N)
    xdotool mousemove $(screen_point master "" "$1") click --delay 0 1
    for _ in $(seq 600); do
        if [ "$(part_look master)" != "$before" ]; then
            echo $((($(date +%s%N) - start) / 1000000))
            return 0
        fi
    done
    echo "never"
}

# Each check moves the master to the other of two rows, so every check changes the picture.
heights=(54 130)
[ "$(answer_ms "${heights[0]}")" != never ] || fail "the idle window did not answer a click on the master"

# Every batch is sent back to back in one xdotool call (Play, Stop, Play, Stop, ...); then a
# click on the master must show within the bound, so the window answers throughout.
batch=()
for _ in $(seq $((per_batch / 2))); do
    batch+=(mousemove $(screen_point play) click --delay 0 1)
    batch+=(mousemove $(screen_point stop) click --delay 0 1)
done
slowest=0
for round in $(seq $((clicks / per_batch))); do
    xdotool "${batch[@]}"
    took=$(answer_ms "${heights[$((round % 2))]}")
    [ "$took" != never ] && [ "$took" -le "$answer_bound_ms" ] ||
        fail "after $((round * per_batch)) Play/Stop clicks the window took $took ms to answer a click"
    [ "$took" -gt "$slowest" ] && slowest=$took
done
echo "$clicks Play/Stop clicks; the window answered every check, the slowest in $slowest ms"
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
