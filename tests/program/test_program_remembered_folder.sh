#!/usr/bin/env bash
# The folder browser opens in the folder loaded last, also in the next run: Load and Return (Open
# in the folder it shows) load that folder again. A damaged settings file, or a remembered folder
# that is gone, is passed over: the browser opens where it always did, in the working folder.
# Each run starts from the same empty working folder and ends with exit code 0.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES
use_scratch_folder
export HOME=$work/home
settings=$HOME/.config/velmora/Velmora.settings
mkdir -p "$HOME" "$work/elsewhere"
cp -r "$EXAMPLES" "$work/data"
cd "$work/elsewhere"

# One run: Load, then either a folder typed into the browser or Return for the folder it opens in.
run_and_load() # folder | "as opened"
{
    : >"$work/out.txt"
    : >"$work/err.txt"
    local window
    start_velmora
    click_load
    if [ "$1" = "as opened" ]; then
        take_folder_as_opened
    else
        choose_folder "$1"
    fi
    # The last file read: its analysis, or, when it is missing, the line that says so.
    for _ in $(seq 200); do
        grep -q "^file 14 " "$work/out.txt" && break
        grep -q "could not read .*/conf5_max.dat" "$work/err.txt" && break
        sleep 0.1
    done
    close_and_expect_clean_exit "$window"
}

# Which folder the last run loaded: the example copy reads whole; the empty working folder reads
# nothing and names each of its missing files.
expect_loaded() # data | elsewhere
{
    if [ "$1" = data ]; then
        grep -q "^file 14 " "$work/out.txt" || fail "no analysis of the example data"
        grep -q "could not read" "$work/err.txt" && { cat "$work/err.txt"; fail "the browser did not open in the remembered folder"; }
    else
        [ "$(grep -c "^Velmora: could not read $work/elsewhere/conf.*missing" "$work/err.txt")" -eq 15 ] ||
            { cat "$work/err.txt"; fail "the browser did not open in the working folder"; }
    fi
    echo "loaded: $1"
}

[ -e "$settings" ] && fail "settings exist before the first run"
run_and_load "$work/data"
expect_loaded data
[ -s "$settings" ] || fail "no settings file in the user's configuration folder"

run_and_load "as opened"
expect_loaded data

head -c 4096 /dev/urandom >"$settings" # damaged: neither JUCE's XML nor its binary format
run_and_load "as opened"
expect_loaded elsewhere

cp -r "$work/data" "$work/gone"
run_and_load "$work/gone"
expect_loaded data
rm -rf "$work/gone"
run_and_load "as opened"
expect_loaded elsewhere
echo "PASS"
