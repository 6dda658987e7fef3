#!/usr/bin/env bash
# Starts the real program under the test display, the way a user would: its window is there,
# titled "Velmora", with a 700x340 panel; a second copy starts beside it; pressing the
# title bar's close button ends a copy with exit code 0.
set -euo pipefail
velmora=$1
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work

fail() { echo "FAIL: $*"; exit 1; }

wait_for_windows() # count
{
    for _ in $(seq 150); do
        ids=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null || true)
        [ "$(echo "$ids" | grep -c .)" -ge "$1" ] && { echo "$ids"; return 0; }
        sleep 0.1
    done
    return 1
}

"$velmora" some --ignored arguments >"$work/out1.txt" 2>"$work/err1.txt" &
pids+=($!)
first=$(wait_for_windows 1) || fail "no window titled Velmora appeared"

eval "$(xdotool getwindowgeometry --shell "$first")"
echo "window $first: ${WIDTH}x${HEIGHT} at $X,$Y"
[ "$WIDTH" -gt 700 ] && [ "$WIDTH" -lt 740 ] || fail "window width $WIDTH does not fit a 700-wide panel"
[ "$HEIGHT" -gt 340 ] && [ "$HEIGHT" -lt 400 ] || fail "window height $HEIGHT does not fit a 340-high panel"

# A second copy starts in full beside the first.
"$velmora" >"$work/out2.txt" 2>"$work/err2.txt" &
pids+=($!)
both=$(wait_for_windows 2) || fail "a second copy did not open its own window"
second=$(echo "$both" | grep -v "^$first\$" | head -1)
xdotool windowmove "$second" 0 0 # both open centred, one over the other
sleep 0.5

shot=${VELMORA_SCREENSHOT:-}
[ -n "$shot" ] && import -window root "$shot"

# The panel's background fills its lower right corner (the window border is a few pixels wide).
corner=$(import -window root -crop 1x1+$((X + WIDTH - 10))+$((Y + HEIGHT - 10)) +repage -depth 8 txt:- | tail -1)
echo "$corner" | grep -qi '#003650' || fail "panel background not found: $corner"

# The close button sits at the right end of the title bar.
close_button() # window id
{
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH - 14)) $((Y + 12)) click 1
}

close_button "$first"
code=0; wait "${pids[0]}" || code=$?
[ "$code" -eq 0 ] || fail "first copy exited with $code"
kill -0 "${pids[1]}" 2>/dev/null || fail "closing the first copy ended the second"

xdotool search --onlyvisible --name '^Velmora$' | grep -q "^$second\$" || fail "second window lost"
close_button "$second"
code=0; wait "${pids[1]}" || code=$?
[ "$code" -eq 0 ] || fail "second copy exited with $code"
pids=()
echo "PASS"
