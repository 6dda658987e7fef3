#!/usr/bin/env bash
# What the screen-reader bridge costs the real program:
# - start-up, from starting the program to its window on the screen: without a session bus (the
#   bridge stays idle), with a session bus whose accessibility bus nobody listens to, and with
#   NO_AT_BRIDGE=1 on that bus;
# - the time an AT-SPI client (pyatspi) takes to walk the whole tree of the loaded window, less
#   the time it takes to find the program (Python's start and the registry);
# - the loaded program's idle CPU with the accessibility bus and nobody listening, and with Orca
#   listening (speech off).
#
#   bash bench/screen_reader_cost.sh [VELMORA [SECONDS [RUNS]]]
#
# VELMORA defaults to build/velmora, SECONDS (each idle interval) to 20, RUNS (each start-up
# and walk) to 5; each figure is the median of its runs (the lower middle one of an even number). Needs the accessibility packages that
# tools/install-deps.sh installs. Runs as the tests do, with a display, network and home of its
# own (tests/isolated.sh), in a session bus of its own. Other processes on the machine disturb
# the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${VELMORA_ISOLATED:-}" ] || exec tests/isolated.sh bash "$PWD/bench/screen_reader_cost.sh" "$@"

velmora=$(realpath "${1:-build/velmora}")
seconds=${2:-20}
runs=${3:-5}
examples=$PWD/examples/cmb-tt
[ -x "$velmora" ] || { echo "no program at $velmora (build it with tools/build.sh)" >&2; exit 2; }

source tests/program/lib.sh
source tests/program/a11y_lib.sh
use_private_session_bus "$@"
use_scratch_folder

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int ((NR + 1) / 2)] }'; }
now_ms() { date +%s%3N; }

# Milliseconds from the program's start (in the given environment) to its window on the screen;
# then the program is ended.
startup_ms() # [environment...]
{
    local start id
    start=$(now_ms)
    env "$@" "$velmora" >/dev/null 2>&1 &
    pid=$!
    until id=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | tail -1) && [ -n "$id" ]; do
        sleep 0.01
    done
    echo $(($(now_ms) - start))
    kill "$pid" && wait "$pid" 2>/dev/null || true
    pid=""
}

startup() # label [environment...]
{
    local label=$1
    shift
    printf "%-44s %5s ms\n" "start-up, $label:" "$(for _ in $(seq "$runs"); do startup_ms "$@"; done | median)"
}

cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

idle_cpu() # label
{
    local before
    sleep 3
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    awk -v t=$(($(cpu_ticks "$pid") - before)) -v s="$seconds" -v hz="$(getconf CLK_TCK)" -v l="$1" \
        'BEGIN { printf "%-44s %5.2f %% of a core\n", l ":", 100 * t / hz / s }'
}

start_accessibility_bus
startup "no session bus" -u DBUS_SESSION_BUS_ADDRESS
startup "accessibility bus, no screen reader"
startup "accessibility bus, NO_AT_BRIDGE=1" NO_AT_BRIDGE=1

start_recording_device
"$velmora" "$examples" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
wait_for_output "$work/out.txt" "^file 14 " || fail "the example data did not load"
a11y wait-app

find_ms() { local s; s=$(now_ms); a11y wait-app; echo $(($(now_ms) - s)); }
walk_ms() { local s; s=$(now_ms); a11y tree >"$work/tree.txt"; echo $(($(now_ms) - s)); }
finding=$(for _ in $(seq "$runs"); do find_ms; done | median)
walking=$(for _ in $(seq "$runs"); do walk_ms; done | median)
printf "%-44s %5s ms (%d objects; finding the program %s ms)\n" "a client's walk of the whole tree:" \
    "$((walking - finding))" "$(wc -l <"$work/tree.txt")" "$finding"

idle_cpu "idle after load, accessibility bus"
start_orca
idle_cpu "idle after load, Orca listening"
