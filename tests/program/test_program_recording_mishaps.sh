#!/usr/bin/env bash
# What can befall a recording from the window. Its folder removed while it runs: the recording
# stops at once and says why, in the window's title and on standard error, and the sound plays on.
# The program killed while it records (SIGKILL, as a crash or a power cut would end it): the file
# under the recording's name plays what was recorded up to then, a run of the very buffers the
# device received.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_RECORDING_CHECK AUDIO_FILE_SAMPLES
use_scratch_folder
start_recording_device # HOME is a scratch home: recordings go to its Music/Velmora
folder=$HOME/Music/Velmora

start_recording() # -> sets window
{
    start_velmora "$EXAMPLES"
    wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "no analysis lines"; }
    click_play
    let_play
    xdotool key ctrl+r
    wait_for_window '^Velmora - recording to velmora-[0-9-]*\.wav$' >/dev/null || fail "the title does not show the recording"
    let_play
}

echo "-- the folder removed while recording"
start_recording
rm -r "$folder"
wait_for_window '^Velmora - recording stopped: its folder is gone$' >/dev/null ||
    { cat "$work/err.txt"; fail "the title does not say that the recording stopped, and why"; }
wait_for_output "$work/err.txt" "^Velmora: the recording stopped: cannot write $folder/velmora-[0-9-]*\.wav: its folder is gone; the sound plays on$" ||
    { cat "$work/err.txt"; fail "standard error does not say that the recording stopped, and why"; }
let_play # the sound plays on
click_stop
close_and_expect_clean_exit "$window"

echo "-- the program killed while recording"
start_recording
let_play 8
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
stop_recording_device
recorded=$(ls "$folder"/velmora-*.wav)
info=$("$AUDIO_FILE_SAMPLES" "$recorded" "$work/recorded.raw") || fail "libsndfile cannot read what the killed program recorded"
echo "recording left by the killed program: $info"
frames=$(echo "$info" | cut -d' ' -f3)
[ "$frames" -ge 8192 ] || fail "a player reads only $frames frames of what the killed program recorded"
# The last buffers recorded may not have reached the device before the kill: it holds two (its
# latency) before it takes them. Everything before those must be what the device received.
head -c $(((frames - 4 * 1024) * 2 * 4)) "$work/recorded.raw" >"$work/recorded-head.raw"
"$VELMORA_RECORDING_CHECK" --run-of "$work/capture.raw" "$work/recorded-head.raw" || fail "the recording is not what the device received"
echo "PASS"
