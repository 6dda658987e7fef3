#!/usr/bin/env bash
# The data read by ear and by number, as a blind user reads it: Orca under a private bus, the
# keyboard alone.
# - The window starts with the focus on Load, so Return opens the folder browser; a folder's path
#   typed into its file box is said with what the list holds ("cmb-tt, no folders"), and Open loads
#   that folder. The load is said: how many files gave spectra.
# - Tab reaches the spectrum view after the file number; the cursor's peak is spoken, and Ctrl+Right
#   and Page Up walk the peaks upwards: their frequencies are the analysis's own peaks of the file
#   that sounds (its lines on standard output), inside the band in force.
# - Return on a peak closes the band to its troughs: the sound the device receives then has its
#   energy inside that band; Return again puts the band back, and the sound holds as much of its
#   energy there as before.
# - A remote move of the blend while the view has the focus: the cursor's peak is said where it
#   went, in the new file's peaks.
# - Ctrl+I says the window's state; "i" on the view shows it too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_RECORDING_CHECK
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
# Orca first, so that it keeps the machine's sound: the recording device's ALSA default is a file
# that only Velmora may write into, and a sound of Orca's there would mix with what Velmora plays.
start_orca
start_recording_device

start_velmora
hear '^Load push button'

# The folder browser from the focused Load, and the data's folder typed into its file box.
press_and_listen Return
hear '^choose data folder\.\.\.( frame\.)?$'
tab_to '^file entry'
xdotool type --delay 5 "$EXAMPLES"
press_and_listen Return
hear "^notification $(basename "$EXAMPLES"), no folders\\.?\$"
tab_to '^Open push button\.$'
press_and_listen Return
hear "^notification ready, push play ->; 15 of 15 files gave spectra\\.?$" 60
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }

# The band in force and the peaks of file 0 (configuration 1 at its first setting) inside it.
press_and_listen ctrl+i
hear "^notification $(basename "$EXAMPLES"): omega vacuum file number 1, omega baryon config 1\\. [0-9]+ peaks sound"
summary=$(spoken | grep -m1 'bpf ')
low=$(sed -E 's/.*bpf ([0-9]+) to ([0-9]+) Hz.*/\1/' <<<"$summary")
high=$(sed -E 's/.*bpf ([0-9]+) to ([0-9]+) Hz.*/\2/' <<<"$summary")
grep -q 'Stopped\.' <<<"$summary" || fail "the summary does not say that nothing plays: $summary"
mapfile -t peaks < <(awk -v lo="$low" -v hi="$high" \
    '/^file 0 peak number/ { b = $7 + 0; if (b >= lo + 0 && b <= hi + 0) print b }' "$work/out.txt")
[ "${#peaks[@]}" -ge 3 ] || { head -3 "$work/out.txt"; echo "$summary"; fail "the first file has fewer than three peaks in $low..$high"; }
grep -q "${#peaks[@]} peaks sound, the highest at [0-9]+ Hz" <<<"$summary" ||
    grep -qE "${#peaks[@]} peaks sound, the highest at [0-9]+ Hz" <<<"$summary" ||
    fail "the summary's count is not the analysis's ${#peaks[@]}: $summary"
echo "band $low..$high Hz, peaks ${peaks[*]}"

# One loop of what the device received from a buffer on (its left channel), for the share of its
# energy in a band: any loop-long stretch of a state's sound holds the same spectrum.
loop_from() # buffer file
{
    python3 - "$work/capture.raw" "$1" "$2" <<'PY'
import struct, sys
loop, frames_per_buffer = 17988, 1024
with open(sys.argv[1], "rb") as f:
    f.seek(int(sys.argv[2]) * frames_per_buffer * 8)
    frames = f.read(loop * 8)
if len(frames) < loop * 8:
    sys.exit("the recording ends before a whole loop")
left = struct.unpack("<%df" % (2 * loop), frames)[0::2]
open(sys.argv[3], "wb").write(struct.pack("<%df" % loop, *left))
PY
}

press_and_listen space
let_play
tab_to '^spectrum view'
hear "^notification peak 1 of ${#peaks[@]}, ${peaks[0]} Hz, "
for ((p = 1; p < ${#peaks[@]}; p++)); do
    if ((p % 2)); then press_and_listen ctrl+Right; else press_and_listen Prior; fi
    hear "^notification peak $((p + 1)) of ${#peaks[@]}, ${peaks[p]} Hz, (the highest|0\\.[0-9][0-9] of the highest)\\.?\$"
done
press_and_listen ctrl+Right
hear "^notification no peak above ${peaks[-1]} Hz"
echo "walked ${#peaks[@]} peaks upwards, each at the analysis's bin"

# The second peak alone, then the band back.
press_and_listen Home
hear "^notification $low Hz, "
press_and_listen ctrl+Right ctrl+Right
# A loop of the sound before, from the start of play (the peaks' walk moved nothing).
[ "$(recorded_buffers)" -ge 20 ] || let_play $((20 - $(recorded_buffers)))
loop_from 1 "$work/before.f32" || fail "no loop of the sound before"
press_and_listen Return
hear "^notification peak 2 alone, [0-9]+ to [0-9]+ Hz" 10
alone=$(spoken | grep -m1 -oE 'peak 2 alone, [0-9]+ to [0-9]+')
a=$(awk '{ print $4 }' <<<"$alone")
b=$(awk '{ print $6 }' <<<"$alone")
[ "$a" -lt "${peaks[1]}" ] && [ "$b" -gt "${peaks[1]}" ] || fail "the band $a..$b does not hold peak 2 at ${peaks[1]} Hz"
# Said once the move is made: the device gets the new loop from the next buffer on.
from=$(($(recorded_buffers) + 2))
let_play 22
loop_from "$from" "$work/alone.f32" || fail "no loop of the peak alone"
press_and_listen Return
hear "^notification band back to [0-9]+ to [0-9]+ Hz" 10
back=$(spoken | grep -m1 -oE 'band back to [0-9]+ to [0-9]+')
back_low=$(awk '{ print $4 }' <<<"$back")
back_high=$(awk '{ print $6 }' <<<"$back")
from=$(($(recorded_buffers) + 2))
let_play 22
loop_from "$from" "$work/after.f32" || fail "no loop of the sound after"

# A remote move of the blend to the first file's next setting while the view has the focus: the
# cursor keeps to its peak, the nearest of the new file's, said once the move is heard.
mapfile -t next_peaks < <(awk -v lo="$back_low" -v hi="$back_high" \
    '/^file 1 peak number/ { b = $7 + 0; if (b >= lo + 0 && b <= hi + 0) print b }' "$work/out.txt")
nearest=$(printf '%s\n' "${next_peaks[@]}" | awk -v c="${peaks[1]}" \
    '{ d = $1 - c; if (d < 0) d = -d; if (best == "" || d < bestd) { best = NR; bestd = d; bin = $1 } } END { print best, bin }')
heard_from=$(wc -l <"$work/orca.log")
send_osc omegaB_DM 1
hear "^notification peak ${nearest% *} of ${#next_peaks[@]}, ${nearest#* } Hz, " 10
echo "the blend moved by OSC: the cursor went from ${peaks[1]} Hz to the nearest peak at ${nearest#* } Hz"
press_and_listen i
hear "^notification .*omega baryon config 2\\. .*Playing\\.\$"
close_and_expect_clean_exit "$window"
stop_recording_device

# Every move of the band draws the loops' phases afresh, so the band put back sounds as the band did
# before by its spectrum, not sample for sample: as much of it lies in the peak's band as before.
share() { "$VELMORA_RECORDING_CHECK" --share-in "$a" "$b" "$work/$1.f32"; }
alone=$(share alone)
before=$(share before)
after=$(share after)
awk -v s="$alone" 'BEGIN { exit !(s > 0.99) }' || fail "only $alone of the sound lies in $a..$b Hz"
awk -v x="$before" -v y="$after" 'BEGIN { d = x - y; exit !(d < 0.03 && d > -0.03) }' ||
    fail "$before of the sound lay in $a..$b Hz before the peak was heard alone, $after after"
echo "peak 2 alone: $a..$b Hz holds $alone of the sound; before and after, $before and $after"
echo "PASS"
