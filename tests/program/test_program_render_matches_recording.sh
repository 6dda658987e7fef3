#!/usr/bin/env bash
# "velmora render" writes exactly what the window plays. The real program is started on the example
# folder (the command line's FOLDER), plays into the recording device, and is moved by mouse and
# over OSC, including the peak width and the band, which rebuild every loop. The buffers at which
# each move was first heard give the score; the render of "load, the gain, then that score",
# read back with libsndfile, must equal the recording sample for sample, and its standard output
# the program's analysis lines.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK AUDIO_FILE_SAMPLES
use_scratch_folder

# Where a click sets a vertical slider of the old-school look: its thumb travels between 8 pixels
# below the top and 8 above the bottom, top meaning the range's end; the value is snapped to the
# slider's step. Prints the value a click at local row $4 gives the panel's slider $1 with range
# $2..$3 and step $5, and fails if it lies within a hair of a rounding edge.
click_value() # part start end row step
{
    local b=($(bounds "$1"))
    awk -v h="${b[3]}" -v s="$2" -v e="$3" -v y="$4" -v i="$5" 'BEGIN {
        p = 1 - (y - 8) / (h - 16); v = s + (e - s) * p; k = (v - s) / i + 0.5
        if (k - int (k) < 0.001 || k - int (k) > 0.999) exit 1
        printf "%.10g", s + i * int (k) }' || fail "row $4 lies on a rounding edge"
}
peak_width=$(click_value peak_width 0.01 1 65 0.0001)
band_low=$(click_value band 40 2999 100 1)

# The states, in order: the load and the gain, then each move after Play.
moves=(load master 0.7 blend 1.5 peak-width "$peak_width" file 4 band-low "$band_low" blend 0.25)
mkdir "$work/expected"
"$VELMORA_REPLAY" "$EXAMPLES" "$work/expected" "${moves[@]}" >"$work/expected/analysis.txt" || fail "velmora_replay failed"

start_recording_device
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
# The load's slider resets reach the engine through the message loop after the analysis; a
# Play handled before them would start on the loop the load had not yet chosen.
expect_view_of_move 0

click_master_to_0_7
click_play
let_play
send_osc omegaB_DM 1.5
let_play
click_slider_row peak_width 65
let_play 16 # a rebuild of the loops takes a while, more so under a sanitizer
send_osc omegaVac 4.0
let_play
click_slider_row band 100 # the lower thumb
let_play 16
send_osc omegaB_DM 0.25
let_play
click_stop
close_and_expect_clean_exit "$window"
stop_recording_device

# Which buffers played which state: "state k (...): N buffers", in order from the first buffer.
expect_recorded_states 1 2 3 4 5 6

# The score: each move at the start of the first buffer that played its state.
controls=(blend peak-width file-number band-low blend)
values=(1.5 "$peak_width" 4 "$band_low" 0.25)
awk -v c="${controls[*]}" -v v="${values[*]}" '
    BEGIN { split (c, control, " "); split (v, value, " ") }
    /^state [0-9]+ / { buffers[n++] = $(NF - 1) }
    END { start = 0
          for (k = 1; k < n; ++k) { start += buffers[k - 1]
                                    printf "%.17g %s %s\n", start * 1024 / 5996, control[k], value[k] } }' \
    "$work/states.txt" >"$work/score.txt"
echo "score:"; cat "$work/score.txt"

frames=$(($(stat -c %s "$work/capture.raw") / 8))
seconds=$(awk -v f="$frames" 'BEGIN { printf "%.17g", f / 5996 }')
"$VELMORA" render "$EXAMPLES" -o "$work/render.wav" --gain 0.7 --score "$work/score.txt" --seconds "$seconds" \
    >"$work/render-out.txt" 2>"$work/render-err.txt" || { cat "$work/render-err.txt"; fail "the render failed"; }
[ -s "$work/render-err.txt" ] && { cat "$work/render-err.txt"; fail "the render said something on standard error"; }

info=$("$AUDIO_FILE_SAMPLES" "$work/render.wav" "$work/render.raw") || fail "libsndfile cannot read the render"
[ "$info" = "5996 2 $frames wav float" ] || fail "the render is \"$info\", not \"5996 2 $frames wav float\""
cmp "$work/capture.raw" "$work/render.raw" || fail "the render differs from what the window played"
echo "the render equals the recording: $frames frames"

diff "$work/expected/analysis.txt" "$work/render-out.txt" || fail "the render's standard output is not the analysis"
{ echo "Outputting on 2 channels"; cat "$work/expected/analysis.txt"; printf '%s <- f:%f \n\n' omegaB_DM 1.5 omegaVac 4.0 omegaB_DM 0.25; } |
    diff - "$work/out.txt" || fail "the program's standard output differs"
echo "PASS"
