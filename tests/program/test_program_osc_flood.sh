#!/usr/bin/env bash
# The running program under a flood of valid and malformed OSC datagrams: it echoes every valid
# message, still follows a further message and opens the folder browser afterwards, and exits
# cleanly when its window is closed. Prints the flood's figures: rate, echoes, CPU time and the
# peak resident memory during the flood.
#
#   test_program_osc_flood.sh [VALID_MESSAGES]
set -euo pipefail
count=${1:-100000}
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA VELMORA_OSC_FLOOD_SENDER
use_scratch_folder
export HOME=$work

status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status"; }
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$pid/stat"; }
echo_count() { grep -c ' <- f:' "$work/out.txt" || true; }

start_velmora

# VmHWM is the peak since start; clearing it (where the kernel lets us) makes it the flood's own.
rss_before=$(status_kb VmRSS)
hwm_before=$(status_kb VmHWM)
echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || true
cpu_before=$(cpu_ms)

if ! "$VELMORA_OSC_FLOOD_SENDER" "$work/out.txt" "$count" >"$work/flood.txt" 2>&1; then
    cat "$work/flood.txt"
    tail -5 "$work/out.txt"
    fail "the flood stalled"
fi

cpu_after=$(cpu_ms)
hwm_flood=$(status_kb VmHWM)
rss_after=$(status_kb VmRSS)
cat "$work/flood.txt"
echo "cpu_ms_during_flood $((cpu_after - cpu_before))"
echo "rss_kb before $rss_before after $rss_after; peak before the flood $hwm_before, during it $hwm_flood"

kill -0 "$pid" 2>/dev/null || fail "the program died in the flood"
echoes=$(echo_count)
[ "$echoes" -eq "$count" ] || fail "$echoes echoes for $count valid messages"
grep -q "^omegaB_DM <- f:" "$work/out.txt" || fail "no blend message echoed"

# A further message after the flood is echoed and moves the blend slider on the screen.
oscsend localhost 7770 omegaB_DM fsf 0.0 x 1.0
wait_for_output "$work/out.txt" '^omegaB_DM <- f:0.000000 $' || fail "a message after the flood was not echoed"
# The message thread repaints the slider: once it has, two looks in a row agree.
at_start=""
for _ in $(seq 50); do
    look=$(part_look blend)
    [ "$look" = "$at_start" ] && break
    at_start=$look
done
oscsend localhost 7770 omegaB_DM fsf 2.0 x 1.0
moved=""
for _ in $(seq 100); do
    [ "$(part_look blend)" != "$at_start" ] && { moved=yes; break; }
    sleep 0.1
done
[ -n "$moved" ] || fail "the blend slider did not move after the flood"
# And back: the picture taken at 0 was the slider at 0, not one drawn before the message.
oscsend localhost 7770 omegaB_DM fsf 0.0 x 1.0
for _ in $(seq 100); do
    [ "$(part_look blend)" = "$at_start" ] && { moved=back; break; }
    sleep 0.1
done
[ "$moved" = back ] || fail "the blend slider did not come back to 0 after the flood"

# The message thread still answers a click: Load opens the folder browser.
click_load
dialog=$(wait_for_dialog '^choose data folder\.\.\.$' "the folder browser, after the flood,") || exit 1
# Escape goes to the focused window, as a person's key does; a key the X server handed over
# before the dialog took the focus is pressed again each second.
closed=""
for n in $(seq 50); do
    [ $((n % 10)) -eq 1 ] && { timeout 5 xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null || true; }
    browser=$(xdotool search --onlyvisible --name '^choose data folder\.\.\.$' 2>/dev/null || true)
    [ -z "$browser" ] && { closed=yes; break; }
    sleep 0.1
done
[ -n "$closed" ] || fail "the folder browser did not close on Escape"

close_and_expect_clean_exit "$window"
echo "PASS"
