#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/, as CMakePresets.json's "fuzz"
# build, and runs each for a bounded time on a scratch copy of its seed corpus; the committed
# corpus is never written. Exits non-zero on any finding (crash, sanitizer report, broken
# invariant, leak, timeout, memory limit), leaving the input under build-fuzz/artifacts/.
#
#   tools/fuzz.sh                 every target for 30 s
#   tools/fuzz.sh 600             every target for 600 s
#   FUZZ_SECONDS=60 tools/fuzz.sh the same through the environment
#   tools/fuzz.sh 30 fuzz_osc_value   one target
#
# Inputs up to 1 MiB, 512 MB of memory and 10 s per input: a reader that grows with its input
# or hangs on one is a finding, not a slow run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-30}}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_data_file fuzz_osc_value)

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# The fuzz build is CMakePresets.json's "fuzz". A build-fuzz/ made when the fuzz targets were a
# project of their own cannot be configured again: it goes.
if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$' build-fuzz/CMakeCache.txt; then
    rm -rf build-fuzz
fi
cmake --preset fuzz "${launcher[@]}" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

mkdir -p build-fuzz/artifacts
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1

# Each target runs in a process of its own, all at once: a run takes its time whatever the load,
# and the machine's cores share the work.
run_target() # target
{
    local target=$1 work log=build-fuzz/$1.log
    work=$(mktemp -d -t "velmora-$target-XXXXXX")
    cp fuzz/corpus/"$target"/* "$work"/
    local found=0
    build-fuzz/fuzz/"$target" "$work" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=512 \
        -malloc_limit_mb=512 -timeout=10 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/artifacts/"$target"- >"$log" 2>&1 || found=1
    rm -rf "$work"
    return $found
}

pids=()
for target in "${targets[@]}"; do
    echo "=== $target for ${seconds} s"
    run_target "$target" &
    pids+=($!)
done

status=0
for k in "${!targets[@]}"; do
    target=${targets[$k]}
    log=build-fuzz/$target.log
    echo "=== $target"
    if wait "${pids[$k]}"; then
        tail -n 12 "$log"
    else
        tail -n 80 "$log"
        echo "$target: FINDING (input saved under build-fuzz/artifacts/, full log in $log)" >&2
        status=1
    fi
done
exit $status
