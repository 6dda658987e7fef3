#!/usr/bin/env bash
# Starts the real program under the test display, the way a user would: its window is there,
# titled "Velmora", with a 700x340 panel; a second copy starts beside it; pressing the
# title bar's close button ends a copy with exit code 0.
set -euo pipefail
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA

"$VELMORA" >"$work/out1.txt" 2>"$work/err1.txt" &
pids+=($!)
first=$(wait_for_window '^Velmora$') || fail "no window titled Velmora appeared"

eval "$(xdotool getwindowgeometry --shell "$first")"
echo "window $first: ${WIDTH}x${HEIGHT} at $X,$Y"
[ "$WIDTH" -gt 700 ] && [ "$WIDTH" -lt 740 ] || fail "window width $WIDTH does not fit a 700-wide panel"
[ "$HEIGHT" -gt 340 ] && [ "$HEIGHT" -lt 400 ] || fail "window height $HEIGHT does not fit a 340-high panel"

# The panel's background fills its lower right corner.
expect_panel_drawn() # window id
{
    locate_panel "$1"
    for _ in $(seq 50); do # the first paint may still be on its way
        point=($(screen_point corner))
        corner=$(import -window root -crop 1x1+${point[0]}+${point[1]} +repage -depth 8 txt:- | tail -1)
        echo "$corner" | grep -qi '#003650' && return 0
        sleep 0.1
    done
    fail "panel background not found: $corner"
}
expect_panel_drawn "$first"

# Both copies open their windows centred. Put the first aside, so that the second opens clear
# of it and each close click below lands on the window it means.
move_window_aside "$first"

# A second copy starts in full, with a window of its own.
"$VELMORA" >"$work/out2.txt" 2>"$work/err2.txt" &
pids+=($!)
for _ in $(seq 200); do
    second=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | grep -v "^$first\$" | head -1 || true)
    [ -n "$second" ] && break
    sleep 0.1
done
[ -n "$second" ] || fail "a second copy did not open its own window"
expect_panel_drawn "$second"
[ -n "${VELMORA_SCREENSHOT:-}" ] && import -window root "$VELMORA_SCREENSHOT"

close_window "$first"
wait_for_exit "${pids[0]}" 60
[ "$EXIT_CODE" -eq 0 ] || fail "first copy exited with $EXIT_CODE"
kill -0 "${pids[1]}" 2>/dev/null || fail "closing the first copy ended the second"

close_window "$second"
wait_for_exit "${pids[1]}" 60
[ "$EXIT_CODE" -eq 0 ] || fail "second copy exited with $EXIT_CODE"
pids=()
echo "PASS"
