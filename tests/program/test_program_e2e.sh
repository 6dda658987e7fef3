#!/usr/bin/env bash
# A new user's whole session with the real program: start it with a recording device as the
# default output, load the example data through the folder browser, set the master, play, move
# the blend and the file number by mouse and over OSC, stop and close the window. Then hold
# everything it did against what the engine computes headless for the same moves (velmora_replay):
# the recorded sound sample for sample, standard output line for line, the view's highest point,
# and a clean exit with nothing unexpected on standard error.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK
use_scratch_folder

# Every move of the session, as the slider receives it (omegaVac 4.7 arrives truncated to 4).
# Move 0 is the load, move 1 the master; Play comes between moves 1 and 2.
moves=(load master 0.7 blend 1.5 file 2 file 4 blend 2 blend 0.25)
mkdir "$work/expected"
"$VELMORA_REPLAY" "$EXAMPLES" "$work/expected" "${moves[@]}" >"$work/expected/analysis.txt" || fail "velmora_replay failed"

start_recording_device

start_velmora

# The view's last check can only tell a missed blend apart if the last move moves the peak.
awk -v a="$(expected_column 5)" -v b="$(expected_column 6)" 'BEGIN { exit ! (a - b > 4 || b - a > 4) }' ||
    fail "moves 5 and 6 put the view's highest point at the same place; the session tests too little"

click_load
choose_folder "$(cd "$EXAMPLES" && pwd)"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
expect_view_of_move 0

click_master_to_0_7
click_play
let_play
send_osc omegaB_DM 1.5
let_play
click_file_number_up # 1 -> 2
let_play
send_osc omegaVac 4.7
let_play
click_blend_past_its_end # 2
let_play
send_osc omegaB_DM 0.25
let_play
click_stop
expect_view_of_move 6

close_window "$window"
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after its window was closed"
code=0; wait "$pid" || code=$?
pid=""
[ "$code" -eq 0 ] || { cat "$work/err.txt"; fail "exit code $code"; }
stop_recording_device

# The sound: every buffer from Play on is one of the states of moves 1 to 6, in order.
expect_recorded_states 1 2 3 4 5 6

# Standard output: the set-up line, the load's analysis exactly as the engine prints it, and the
# echo of each OSC message.
{
    echo "Outputting on 2 channels"
    cat "$work/expected/analysis.txt"
    printf '%s <- f:%f \n\n' omegaB_DM 1.5 omegaVac 4.7 omegaB_DM 0.25
} >"$work/expected-out.txt"
diff "$work/expected-out.txt" "$work/out.txt" >"$work/out.diff" || { head -40 "$work/out.diff"; fail "standard output differs"; }
echo "standard output: $(grep -c ' peak number ' "$work/out.txt") peak lines, as computed"

# Standard error: nothing at all. The sound libraries' own lines are kept off it, and a sanitizer
# report would land here too.
if [ -s "$work/err.txt" ]; then
    cat "$work/err.txt"
    fail "unexpected output on standard error"
fi
echo "PASS"
