#!/usr/bin/env bash
# Dropping on the window, as a file manager does over XDND: a file of a data folder loads that
# folder, and so does the folder itself. Each load prints exactly what the engine prints for a load
# of that folder, and the folder is remembered for the browser as a chosen one is: Load and Return
# (Open in the folder the browser opens in) load it a third time.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_XDND_DROP
use_scratch_folder
start_recording_device # a sound device, so that standard error has nothing to say; HOME is $work/home
# A path that must be escaped in a URI.
data="$work/data set #1 – ü"
cp -r "$EXAMPLES" "$data"

mkdir "$work/expected"
"$VELMORA_REPLAY" "$data" "$work/expected" load load load >"$work/expected/analysis.txt" || fail "velmora_replay failed"

start_velmora

# Onto the middle of the view, and onto the panel's empty corner.
drop_on view "$data/conf3_med.dat" || fail "the file drop was not taken"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "dropping a file loaded nothing"; }
drop_on corner "$data" || fail "the folder drop was not taken"
for _ in $(seq 100); do
    [ "$(grep -c '^file 14 peak number 0 ' "$work/out.txt")" -eq 2 ] && break
    sleep 0.1
done
[ "$(grep -c '^file 14 peak number 0 ' "$work/out.txt")" -eq 2 ] || fail "dropping the folder loaded nothing"

click_load
take_folder_as_opened
for _ in $(seq 100); do
    [ "$(grep -c '^file 14 peak number 0 ' "$work/out.txt")" -eq 3 ] && break
    sleep 0.1
done

{
    echo "Outputting on 2 channels"
    cat "$work/expected/analysis.txt"
} >"$work/expected-out.txt"
diff "$work/expected-out.txt" "$work/out.txt" >"$work/out.diff" || { head -20 "$work/out.diff"; fail "standard output differs"; }
echo "two drops and Load with Return, three loads of the dropped folder: $(grep -c ' peak number ' "$work/out.txt") peak lines"

close_and_expect_clean_exit "$window"
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "unexpected output on standard error"; }
echo "PASS"
