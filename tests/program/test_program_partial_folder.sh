#!/usr/bin/env bash
# A partial, damaged data folder, played by the real program: one file holds NaN and infinite
# values, another is a 2 GB file of zero bytes, two are missing. The program must name each of
# those files once on standard error, send only finite samples within -1..1 to the device, and
# play exactly what the engine computes for that folder, every undamaged file as it would sound
# without the damage.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK
use_scratch_folder

# The reference: the example folder without conf3_min, conf4_min and conf5_max. A file that
# gives no bin a value is read like a missing one, so the damaged folder below must sound like
# this one but for conf2_med.
reference=$work/reference
cp -r "$(cd "$EXAMPLES" && pwd)" "$reference"
rm "$reference/conf3_min.dat" "$reference/conf4_min.dat" "$reference/conf5_max.dat"

# conf2_med: bins 220, 300 and 1000 (lines 221, 301 and 1001) get values no double holds.
# conf3_min: two gigabytes of zero bytes (a sparse file). conf4_min and conf5_max stay missing.
bad=$work/damaged
cp -r "$reference" "$bad"
sed -i -e '221s/ .*/ 1e400/' -e '301s/ .*/ nan/' -e '1001s/ .*/ -inf/' "$bad/conf2_med.dat"
truncate -s 2G "$bad/conf3_min.dat"

# Load, master, then: conf1_med, conf2_med (damaged), conf2_max, conf3_max, conf3_min (nothing:
# silence), half of conf3_med, half of conf4_med (conf4_min is missing: silence).
moves=(load master 0.7 blend 1 file 2 blend 2 file 3 blend 0 blend 0.5 file 4)
mkdir "$work/expected" "$work/reference-states"
"$VELMORA_REPLAY" "$bad" "$work/expected" "${moves[@]}" >"$work/expected/analysis.txt" 2>/dev/null ||
    fail "velmora_replay failed on the damaged folder"
"$VELMORA_REPLAY" "$reference" "$work/reference-states" "${moves[@]}" >/dev/null 2>&1 ||
    fail "velmora_replay failed on the reference folder"

# The NaN and infinite values change only their own file's loop: every state that plays another
# file is the same, bit for bit, as from the reference folder, and the damaged one is not.
for k in 1 2 4 5 6 7 8; do
    cmp -s "$work/expected/played-$k.f32" "$work/reference-states/played-$k.f32" ||
        fail "state $k plays an undamaged file, yet it differs from the reference folder's"
done
cmp -s "$work/expected/played-3.f32" "$work/reference-states/played-3.f32" &&
    fail "the damaged file sounds as if it were undamaged"

start_recording_device

start_velmora

click_load
choose_folder "$bad"
# conf5_max is missing, so file 14 has no analysis lines: file 13's are the last.
wait_for_output "$work/out.txt" "^file 13 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
# The load's slider resets reach the engine through the message loop after the analysis; a
# Play handled before them would start on the loop the load had not yet chosen.
expect_view_of_move 0
click_master_to_0_7
click_play
let_play
send_osc omegaB_DM 1
let_play
send_osc omegaVac 2
let_play
send_osc omegaB_DM 2
let_play
send_osc omegaVac 3
let_play
send_osc omegaB_DM 0
let_play
send_osc omegaB_DM 0.5
let_play
send_osc omegaVac 4
let_play
click_stop
close_and_expect_clean_exit "$window"
stop_recording_device

expect_recorded_states 1 2 3 4 5 6 7 8

# Each damaged file is named once, with what was wrong with it.
expect_once_on_standard_error() # text
{
    [ "$(grep -c -F -- "$1" "$work/err.txt")" -eq 1 ] || { cat "$work/err.txt"; fail "standard error lacks, once: $1"; }
}
expect_once_on_standard_error "Velmora: $bad/conf2_med.dat: 3 lines with a value that is not a finite number stored nothing, the first at line 221."
expect_once_on_standard_error "Velmora: $bad/conf3_min.dat gave no bin a value; its spectrum is unchanged."
for missing in conf4_min conf5_max; do
    expect_once_on_standard_error "Velmora: could not read $bad/$missing.dat (missing); its spectrum is unchanged."
done
[ "$(grep -c -F "$bad/" "$work/err.txt")" -eq 4 ] || { cat "$work/err.txt"; fail "a clean file was reported"; }
echo "PASS"
