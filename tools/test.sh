#!/usr/bin/env bash
# Installs what is missing, builds Velmora and runs the test suite: every test in the normal
# build; in an AddressSanitizer + UndefinedBehaviorSanitizer build the tests of the paths that
# outside input reaches (the reader and engine, audio, OSC, the whole program); in a
# ThreadSanitizer build the tests where threads meet (engine, audio, view, OSC, the panel
# playing); and a short run of each fuzz target on its seed corpus. Test labels choose them
# (see tests/CMakeLists.txt).
# Every test of the window or the whole program starts an Xvfb of its own (tests/isolated.sh).
#
#   tools/test.sh            all of it
#   tools/test.sh normal     only the normal build (the quick check while working)
#   tools/test.sh address    only the AddressSanitizer + UBSan build
#   tools/test.sh thread     only the ThreadSanitizer build
#   tools/test.sh fuzz       only the short fuzz runs
#
# VELMORA_WERROR=1 makes every compiler warning in the project's own code an error in the normal
# build (CI does); the sanitizer builds stay out of it, since their instrumentation brings warnings
# of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

builds=${1:-all}
[ "$builds" = all ] && builds="normal address thread fuzz"

werror=()
[ "${VELMORA_WERROR:-0}" = 1 ] && werror=(-DVELMORA_WARNINGS_AS_ERRORS=ON)

# The tests of the window and the whole program spend much of their time waiting for a sound
# device that plays in real time, so in the normal build one test more than there are cores keeps
# the cores busy. Under a sanitizer every test keeps a core busy on its own.
cores=$(nproc)

# Mesa and friends write caches under HOME; keep the user's home clean.
export MESA_SHADER_CACHE_DISABLE=true
supp=$PWD/tests

for build in $builds; do
    echo "=== $build build"
    case $build in
        normal)
            tools/build.sh build "${werror[@]}"
            labels=""
            jobs=$((cores + 1))
            dir=build ;;
        address)
            VELMORA_TARGET=velmora_address_checked tools/build.sh build-asan -DVELMORA_SANITIZER=address -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCHMARKS=OFF
            labels="^(core|audio|osc|program)$"
            export ASAN_OPTIONS=detect_leaks=1
            export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
            export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
            # ALSA's plugins are unloaded before exit and would leave leak reports that cannot
            # be traced to their owner: the default device is the null device (tests that record
            # sound set their own ALSA configuration).
            export ALSA_CONFIG_PATH=$supp/alsa-silent.conf
            jobs=$cores
            dir=build-asan ;;
        thread)
            VELMORA_TARGET=velmora_thread_checked tools/build.sh build-tsan -DVELMORA_SANITIZER=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_BENCHMARKS=OFF
            labels="^(core|audio|view|osc|panel_audio)$"
            export TSAN_OPTIONS=suppressions=$supp/tsan.supp:halt_on_error=0
            export LP_NUM_THREADS=0 # fewer uninstrumented Mesa threads for TSan to misread
            jobs=$cores
            dir=build-tsan ;;
        fuzz)
            tools/fuzz.sh 30
            continue ;;
        *)
            echo "unknown build: $build" >&2
            exit 2 ;;
    esac
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${labels:+-L "$labels"}
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS ALSA_CONFIG_PATH TSAN_OPTIONS LP_NUM_THREADS
done
