#!/usr/bin/env bash
# The arrows between the folders point one way. Each folder may include only its own headers and
# those of the folders it may use, as cmake/FolderGraph.cmake says (the build holds the link lines
# to the same table), so a wrong include is a failure here, named, rather than a surprise at the
# final link. The map of the arrows in docs/working-on-velmora.md is held to the table too.
set -euo pipefail
cd "$(dirname "$0")/.."

# The arrows, as cmake/FolderGraph.cmake says them to the build: folder -> what it may include.
graph=cmake/FolderGraph.cmake
declare -A allowed=()
while read -r folder uses; do
    allowed[$folder]=${uses//\"/}
done < <(sed -n 's/^set(VELMORA_USES_\([a-z]*\) \(.*\))$/\1 \2/p' "$graph")
folders=$(sed -n 's/^set(VELMORA_FOLDERS \(.*\))$/\1/p' "$graph")
no_gui=$(sed -n 's/^set(VELMORA_WITHOUT_GUI \(.*\))$/\1/p' "$graph")
no_juce=$(sed -n 's/^set(VELMORA_WITHOUT_JUCE \(.*\))$/\1/p' "$graph")
[ -n "$folders" ] && [ "${#allowed[@]}" -gt 0 ] || { echo "FAIL: $graph holds no folder graph"; exit 1; }

failures=0
for folder in $folders; do
    [ -v "allowed[$folder]" ] || { echo "$graph: $folder has no VELMORA_USES_$folder"; failures=$((failures + 1)); }
    while IFS=: read -r file line include; do
        [[ $include =~ \"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        dir=${target%%/*}
        [ "$target" = "$dir" ] && continue   # a header of the same folder, by its bare name
        [ "$dir" = "$folder" ] && continue
        ok=0
        for allowance in ${allowed[$folder]:-}; do
            if [ "$allowance" = "$dir" ] || [ "$allowance" = "$target" ]; then ok=1; fi
        done
        if [ "$ok" -eq 0 ]; then
            echo "$file:$line includes $target, but $folder/ may not depend on it"
            failures=$((failures + 1))
        fi
    done < <(grep -n '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done

# A folder with a library of its own that the graph does not name would escape every check.
for dir in */; do
    dir=${dir%/}
    if grep -qs "add_library(velmora_$dir\b" "$dir/CMakeLists.txt" && [[ " $folders " != *" $dir "* ]]; then
        echo "$dir/ builds a library, but $graph does not name it"
        failures=$((failures + 1))
    fi
done

# The developers' page's map of the arrows says what the graph says, line for line.
page=docs/working-on-velmora.md
map=$(for folder in $folders; do
    uses=${allowed[$folder]:-}
    echo "    $folder → ${uses:-nothing}"
done)
if [ ! -f "$page" ]; then
    echo "$page, which holds the map of the folders, is missing"
    failures=$((failures + 1))
elif [ "$map" != "$(grep -E '^    [a-z]+ → ' "$page")" ]; then
    echo "$page's map of the folders differs from $graph; it should read:"
    echo "$map"
    failures=$((failures + 1))
fi

for folder in $no_gui; do
    if grep -n -E '^#include <juce_(gui|graphics|opengl|data_structures)' "$folder"/*.h "$folder"/*.cpp; then
        echo "$folder/ must not use JUCE's GUI modules"
        failures=$((failures + 1))
    fi
done

for folder in $no_juce; do
    if grep -n -E '^#include <juce_' "$folder"/*.h "$folder"/*.cpp; then
        echo "$folder/ must not use JUCE"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || { echo "FAIL: $failures break(s) of the folder graph"; exit 1; }
echo "PASS: every folder includes only what its library may use"
