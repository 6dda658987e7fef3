#!/usr/bin/env bash
# The accessibility bus going away mid-session leaves the program playing and answering, and a bus
# that comes back finds it again: under a private session bus with AT-SPI's bus, the program loads
# the example folder and plays; the bus and its registry are killed; the sound goes on and Stop
# works; a new bus launcher is started (as after a crash of at-spi2, or accessibility turned off
# and on) and an AT-SPI client finds the program on the new bus and reads it; the window's close
# still works, the exit is clean and nothing new is said on standard error. (Every other program
# test runs with no bus at all, the usual case.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
start_recording_device

start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
a11y wait-app

click_play
let_play
stop_accessibility_bus
let_play 16
click_stop

old_address=$a11y_address
start_accessibility_bus
[ "$a11y_address" != "$old_address" ] || fail "the new bus launcher gave the old bus's address"
a11y wait-app
a11y tree >"$work/tree.txt"
grep -q '|push button|Play|' "$work/tree.txt" || { cat "$work/tree.txt"; fail "the program on the new bus shows no Play"; }

close_and_expect_clean_exit "$window"
stop_accessibility_bus
stop_recording_device
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "the program said something on standard error"; }
echo "PASS"
