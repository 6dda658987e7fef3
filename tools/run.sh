#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it, with what is given (a data folder to
# start with, or any of velmora --help's words).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build
exec build/velmora "$@"
