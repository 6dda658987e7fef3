#!/usr/bin/env bash
# Configures and builds Velmora into build/ (or the folder given as $1, with any further
# arguments passed to CMake), or as one of CMakePresets.json's builds (--preset NAME, with any
# further arguments passed to CMake). ccache keeps rebuilds after a fresh clone fast. With
# VELMORA_TARGET set, only that target and what it needs are built.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_SLOPPINESS=time_macros # JUCE stamps __DATE__ into juce_core; nothing depends on it
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} # another clone of the repository reuses the cache
fi

if [ "${1:-}" = --preset ]; then
    preset=$2
    shift 2
    cmake --preset "$preset" "${launcher[@]}" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    exit
fi

dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${VELMORA_TARGET:+--target "$VELMORA_TARGET"}
