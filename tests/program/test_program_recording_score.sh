#!/usr/bin/env bash
# A recording keeps its moves. The real program plays the example folder into the recording
# device; after moves by mouse and over OSC that make the start of the recording something other
# than a fresh load, Ctrl+R records a performance by mouse, keys and OSC, with a peak-width move and
# a second load (Ctrl+O), and Ctrl+R stops it. Beside the sound file stands its score; the render
# of that score on the same folder, read back with libsndfile, equals the recorded file sample for
# sample, and its standard output is the analysis of its two loads.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES AUDIO_FILE_SAMPLES
use_scratch_folder

start_recording_device # sets HOME to a scratch home: recordings go to its Music/Velmora
# The folder browser opens in the working folder when no folder is remembered.
cd "$EXAMPLES"
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
xdotool mousemove 0 0 # away from the controls' tooltips

# Before the recording: the loops rebuilt, another selection and gain, and some time played, so
# that the recording starts from none of a load's states and inside the loop.
click_play
let_play
click_slider_row peak_width 40
let_play 6
send_osc omegaVac 2.0
click_master_to_0_7
let_play

press_keys ctrl+r
wait_for_window '^Velmora - recording to velmora-[0-9-]*\.wav$' >/dev/null || fail "the title does not show the recording"
let_play
send_osc omegaB_DM 1.5
let_play 2
click_slider_row peak_width 90 # mouse: a rebuild
let_play 6
press_keys Down # the peak width has the focus since its click
let_play 6
press_keys Tab Next # bpf: the upper thumb, a rebuild
let_play 6
press_keys Tab Prior # blend
let_play 2
press_keys shift+Tab shift+Tab shift+Tab Down # the master
let_play 2
press_keys ctrl+o
take_folder_as_opened "the folder browser that Ctrl+O opens"
wait_for_output "$work/out.txt" "^file 14 .*" || fail "no analysis lines of the second load"
let_play 6
send_osc omegaVac 4.0
let_play 2
click_slider_row band 100 # the lower thumb
let_play 6
send_osc omegaB_DM 0.25
let_play 3
press_keys ctrl+r
wait_for_window '^Velmora$' >/dev/null || { cat "$work/err.txt"; fail "the title still shows a recording"; }
wait_for_output "$work/err.txt" "^Velmora: its score saved as " || { cat "$work/err.txt"; fail "no word of the score"; }
recorded=$(sed -n 's/^Velmora: recording saved as //p' "$work/err.txt")
score=$(sed -n 's/^Velmora: its score saved as //p' "$work/err.txt")
[ "$score" = "${recorded%.wav}.score" ] || fail "the score is $score, beside $recorded"
click_stop
close_and_expect_clean_exit "$window"
stop_recording_device

echo "score:"
cut -c1-100 "$score"
# Each kind of move the performance made is in it, at a buffer's start after the first.
for move in "blend 1.5" "peak-width 0.2941" "peak-width 0.2940" "band-high 2703" "blend 1.7" "gain 0.69" \
    "load" "file-number 4" "band-low" "blend 0.25"; do
    grep -Eq "^[0-9]+\.[0-9]{3} $move" "$score" || fail "the score holds no \"$move\""
done
grep -q '^start position [1-9]' "$score" || fail "the score does not start inside the loop"
grep -q '^start file-number 2$' "$score" || fail "the score does not start at file number 2"

frames=$("$AUDIO_FILE_SAMPLES" "$recorded" "$work/recorded.raw" | awk '{ print $3 }')
[ "$frames" -gt 0 ] || fail "the recording holds nothing"
"$VELMORA" render "$EXAMPLES" --score "$score" -o "$work/again.wav" >"$work/render-out.txt" 2>"$work/render-err.txt" ||
    { cat "$work/render-err.txt"; fail "the render of the score failed"; }
[ -s "$work/render-err.txt" ] && { cat "$work/render-err.txt"; fail "the render said something on standard error"; }
info=$("$AUDIO_FILE_SAMPLES" "$work/again.wav" "$work/again.raw") || fail "libsndfile cannot read the render"
[ "$info" = "5996 2 $frames wav float" ] || fail "the render is \"$info\", not \"5996 2 $frames wav float\""
cmp "$work/recorded.raw" "$work/again.raw" || fail "the render of the score differs from the recording"
echo "the render of the score equals the recording: $frames frames"

# The render read the folder twice, as the window did: where the recording began, and the second
# load. Its standard output is the window's without the set-up line and the OSC echoes.
awk '/^Outputting on / { next } / <- f:/ { echo = 1; next } echo && $0 == "" { echo = 0; next } { echo = 0; print }' \
    "$work/out.txt" | diff - "$work/render-out.txt" >"$work/out.diff" || { head "$work/out.diff"; fail "the render's analysis lines differ"; }
echo "PASS"
