#!/usr/bin/env bash
# The controls' tooltips in the real window: one comes up when the mouse rests on a control, goes
# when the mouse leaves the window or clicks, and the next control's follows the mouse. Tooltips
# are driven by the window's own mouse events (nothing polls the pointer while the program idles),
# so this is what keeps them working.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA
use_scratch_folder
export HOME=$work

tooltip_shown() { xdotool search --onlyvisible --name '^tooltip$' >/dev/null 2>&1; }

wait_for_tooltip() # what
{
    for _ in $(seq 100); do tooltip_shown && return 0; sleep 0.1; done
    fail "no tooltip came up $1"
}

wait_for_no_tooltip() # what
{
    for _ in $(seq 100); do tooltip_shown || return 0; sleep 0.1; done
    fail "the tooltip stayed $1"
}

xdotool mousemove 0 0
"$VELMORA" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"
locate_panel "$window"

# name|the part of the panel (each a control with a tooltip)
controls=(
    "Play|play"
    "Load|load"
    "master|master"
    "the blend|blend"
)

for entry in "${controls[@]}"; do
    IFS='|' read -r name part <<<"$entry"
    echo "-- $name"
    point_at "$part"
    wait_for_tooltip "over $name"
    xdotool mousemove 0 0
    wait_for_no_tooltip "after the mouse left the window from $name"
done

echo "-- a click dismisses the tip"
point_at stop # clicking it changes nothing
wait_for_tooltip "over Stop"
xdotool click 1
wait_for_no_tooltip "after a click"

echo "-- from one control straight to the next"
point_at play
wait_for_tooltip "over Play"
point_at master
wait_for_tooltip "over master after Play's"
xdotool mousemove 0 0
wait_for_no_tooltip "after the mouse left the window from master"

close_and_expect_clean_exit "$window"
echo "PASS"
