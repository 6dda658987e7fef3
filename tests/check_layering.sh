#!/usr/bin/env bash
# The arrows between the folders point one way. Each folder may include only its own headers and
# those of the folders below it; the libraries' link lines say the same, so a wrong include is a
# failure here, named, rather than a surprise at the final link.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the project folders whose headers it may include
declare -A allowed=(
    [engine]=""
    [data]="engine"
    [session]="data engine"
    [render]="session data engine"
    # The recording reads the tap the audio callback fills, which stays in engine/ for that.
    [record]="render session data engine"
    [picture]="engine/EngineConstants.h"
    [video]="picture render session data engine"
    [cli]="video render session audio engine/EngineConstants.h"
    [audio]="engine midi"
    [osc]=""
    [midi]=""
    [view]="engine/SpectrumDisplay.h engine/EngineConstants.h picture"
    [explore]="data engine/EngineConstants.h view"
    [panel]="engine data session render record video audio osc view midi explore"
    [accessibility]=""
    # The process entry sets the sound libraries' environment, and the device chosen on the command
    # line, before any thread starts.
    [app]="panel cli accessibility audio/LibraryMessages.h audio/AudioOutput.h"
)
# Folders that must build without JUCE's GUI modules (anything a command line needs).
no_gui="engine data session render record picture video cli audio midi"

failures=0
for folder in "${!allowed[@]}"; do
    while IFS=: read -r file line include; do
        [[ $include =~ \"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        dir=${target%%/*}
        [ "$target" = "$dir" ] && continue   # a header of the same folder, by its bare name
        [ "$dir" = "$folder" ] && continue
        ok=0
        for allowance in ${allowed[$folder]}; do
            if [ "$allowance" = "$dir" ] || [ "$allowance" = "$target" ]; then ok=1; fi
        done
        if [ "$ok" -eq 0 ]; then
            echo "$file:$line includes $target, but $folder/ may not depend on it"
            failures=$((failures + 1))
        fi
    done < <(grep -n '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done

for folder in $no_gui; do
    if grep -n -E '^#include <juce_(gui|graphics|opengl|data_structures)' "$folder"/*.h "$folder"/*.cpp; then
        echo "$folder/ must not use JUCE's GUI modules"
        failures=$((failures + 1))
    fi
done

# Folders that use no JUCE at all: JACK's process thread and the tests run them as plain C++.
no_juce="midi"
for folder in $no_juce; do
    if grep -n -E '^#include <juce_' "$folder"/*.h "$folder"/*.cpp; then
        echo "$folder/ must not use JUCE"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || { echo "FAIL: $failures include(s) against the layering"; exit 1; }
echo "PASS: every folder includes only what its library may use"
