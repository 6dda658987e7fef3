#!/usr/bin/env bash
# Formats every C++ file of the project with .clang-format, or with --check only says which files
# differ from it (and fails), as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [ "${1:-}" = --check ]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "formatting: ${#files[@]} files as .clang-format says"
else
    clang-format -i "${files[@]}"
fi
