#!/usr/bin/env bash
# How much of a core the real program takes while nobody touches it: idle before any load, idle
# after loading the example data, and playing into a recording ALSA device. Each state is measured
# over a fixed interval from the process's CPU time in /proc/<pid>/stat (user + system, all
# threads), and each thread's share is listed after it.
#
#   bash bench/idle_cpu.sh [VELMORA [SECONDS]]
#
# VELMORA defaults to build/velmora, SECONDS to 20. Runs as the tests do, with a display,
# network and home of its own (tests/isolated.sh): the program opens its OSC port. Other
# processes on the machine disturb the figures (a build next door adds a few tenths of a
# percent): run it a few times and take the quietest.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${VELMORA_ISOLATED:-}" ] || exec tests/isolated.sh bash "$PWD/bench/idle_cpu.sh" "$@"

velmora=$(realpath "${1:-build/velmora}")
seconds=${2:-20}
examples=$PWD/examples/cmb-tt
[ -x "$velmora" ] || { echo "no program at $velmora (build it with tools/build.sh)" >&2; exit 2; }

source tests/program/lib.sh
use_scratch_folder

ticks_per_second=$(getconf CLK_TCK)

# utime + stime of the process, or of one thread, in clock ticks. The command name may hold
# spaces, so the fields are counted from the ")" that ends it.
cpu_ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

thread_ticks() # -> "tid ticks name" for every thread of $pid
{
    local task
    for task in /proc/"$pid"/task/*; do
        echo "${task##*/} $(cpu_ticks "$task/stat" 2>/dev/null || echo 0) $(cat "$task/comm" 2>/dev/null)"
    done
}

measure() # label
{
    local before after
    thread_ticks >"$work/threads-before"
    before=$(cpu_ticks /proc/"$pid"/stat)
    sleep "$seconds"
    after=$(cpu_ticks /proc/"$pid"/stat)
    thread_ticks >"$work/threads-after"
    awk -v t=$((after - before)) -v s="$seconds" -v hz="$ticks_per_second" -v l="$1" \
        'BEGIN { printf "%-18s %5.2f %% of a core (%d ticks of 1/%d s in %d s)\n", l ":", 100 * t / hz / s, t, hz, s }'
    # Threads that lived through the whole interval, busiest first.
    awk -v s="$seconds" -v hz="$ticks_per_second" '
        NR == FNR { before[$1] = $2; next }
        ($1 in before) { d = $2 - before[$1]; if (d > 0) { $1 = ""; $2 = ""; sub (/^  /, "")
                         printf "    %5.2f %%  %s\n", 100 * d / hz / s, $0 } }' \
        "$work/threads-before" "$work/threads-after" | sort -rn
}

start_recording_device

"$velmora" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"
locate_panel "$window"
sleep 3 # start-up work settles (the first frames, the audio device's probe)
measure "idle before load"

click_load
choose_folder "$examples"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "the example data did not load"; }
sleep 3
measure "idle after load"

click_play
let_play
sleep 2
measure "playing"
[ "$(recorded_buffers)" -gt $((seconds * 5)) ] || fail "only $(recorded_buffers) buffers were played"

click_stop
close_and_expect_clean_exit "$window"
