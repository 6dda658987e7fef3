#!/usr/bin/env bash
# A new user's first load: start Velmora, press Load, pick the example data in the folder
# browser, and see the analysis on standard output and the spectrum in the view.
set -euo pipefail
velmora=$1
examples=$2
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work
source "$(dirname "$0")/lib.sh"

"$velmora" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"
locate_panel "$window"

view_white_pixels()
{
    import -window root -crop 500x200+$((PANEL_X + 10))+$((PANEL_Y + 10)) +repage -depth 8 png:- |
        convert png:- -threshold 50% -format '%[fx:int(mean*w*h+0.5)]' info:
}

click_panel 40 322 # Load
choose_folder "$examples"

wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines for the last file"; }
sleep 1.5 # the slider resets' blends, then their frames

for f in $(seq 0 14); do
    grep -q "^file $f peak number 0 is " "$work/out.txt" || fail "file $f: no peaks reported"
done
peaks=$(grep -c " peak number " "$work/out.txt")
echo "analysis: $peaks peak lines"
grep -q "could not read" "$work/err.txt" && { cat "$work/err.txt"; fail "a file of the example set was not read"; }

white=$(view_white_pixels)
echo "view: $white white pixels"
[ "$white" -gt 100 ] || fail "the view shows no spectrum after the load"
[ -n "${VELMORA_SCREENSHOT:-}" ] && import -window root "$VELMORA_SCREENSHOT"

close_and_expect_clean_exit "$window"
echo "PASS"
