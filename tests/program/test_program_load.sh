#!/usr/bin/env bash
# A new user's first load: start Velmora, press Load, pick the example data in the folder
# browser, and see the analysis on standard output and the spectrum in the view.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES
use_scratch_folder
export HOME=$work

start_velmora

view_white_pixels()
{
    import -window root -crop "$(screen_crop view)" +repage -depth 8 png:- |
        convert png:- -threshold 50% -format '%[fx:int(mean*w*h+0.5)]' info:
}

click_load
choose_folder "$EXAMPLES"

wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines for the last file"; }
# The slider resets' blends, then their frames, come after the analysis.
for _ in $(seq 100); do
    white=$(view_white_pixels)
    [ "$white" -gt 100 ] && break
    sleep 0.1
done

for f in $(seq 0 14); do
    grep -q "^file $f peak number 0 is " "$work/out.txt" || fail "file $f: no peaks reported"
done
peaks=$(grep -c " peak number " "$work/out.txt")
echo "analysis: $peaks peak lines"
grep -q "could not read" "$work/err.txt" && { cat "$work/err.txt"; fail "a file of the example set was not read"; }

echo "view: $white white pixels"
[ "$white" -gt 100 ] || fail "the view shows no spectrum after the load"
[ -n "${VELMORA_SCREENSHOT:-}" ] && import -window root "$VELMORA_SCREENSHOT"

close_and_expect_clean_exit "$window"
echo "PASS"
