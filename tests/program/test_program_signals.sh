#!/usr/bin/env bash
# A desktop session that logs out sends SIGHUP, `kill` sends SIGTERM: either must end the real
# program the way closing its window does, with every shut-down step and exit code 0, whether it
# is idle or playing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA
use_scratch_folder

start_recording_device

for signal in TERM HUP; do
    for state in idle playing; do
        echo "SIG$signal while $state"
        start_velmora

        if [ "$state" = playing ]; then
            click_play
            let_play
        fi

        kill "-$signal" "$pid"
        wait_for_exit "$pid" 30
        pid=""
        [ "$EXIT_CODE" -eq 0 ] || { cat "$work/err.txt"; fail "SIG$signal while $state: exit code $EXIT_CODE"; }
        grep -q "^Outputting on 2 channels$" "$work/out.txt" || fail "the program did not start in full"
        xdotool search --name '^Velmora$' >/dev/null 2>&1 && fail "SIG$signal while $state left a window behind"
    done
done
echo "PASS"
