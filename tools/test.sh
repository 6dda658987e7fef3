#!/usr/bin/env bash
# Installs what is missing, builds Velmora and runs the test suite: every test in the normal
# build; in an AddressSanitizer + UndefinedBehaviorSanitizer build the tests of the paths that
# outside input reaches (the reader and engine, audio, OSC, the whole program); in a
# ThreadSanitizer build the tests where threads meet (engine, audio, view, OSC, the panel
# playing); and a short run of each fuzz target on its seed corpus. The builds, and the labels
# that choose each one's tests (see tests/CMakeLists.txt), are CMakePresets.json's presets.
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

# The builds and the tests each runs are CMakePresets.json's presets of the same names.
for build in $builds; do
    echo "=== $build build"
    case $build in
        normal)
            tools/build.sh --preset normal "${werror[@]}"
            jobs=$((cores + 1)) ;;
        address | thread)
            tools/build.sh --preset "$build"
            jobs=$cores ;;
        fuzz)
            tools/fuzz.sh 30
            continue ;;
        *)
            echo "unknown build: $build" >&2
            exit 2 ;;
    esac
    ctest --preset "$build" -j "$jobs"
done
