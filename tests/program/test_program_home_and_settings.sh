#!/usr/bin/env bash
# What the home folder may hold cannot stop the window. A FIFO where the settings file or
# ~/.config/user-dirs.dirs would be (reading either blocked for ever) leaves a drop loading its
# folder, with nothing remembered; and a folder whose name is not UTF-8 (Latin-1 here), which
# `velmora render` reads, is read by the window too when named on its command line.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_XDND_DROP
use_scratch_folder
start_recording_device # HOME is $work/home
data="$work/data"
cp -r "$EXAMPLES" "$data"

expect_load_of_drop() # what
{
    "$VELMORA" >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    window=$(wait_for_window '^Velmora$') || fail "$1: no Velmora window"
    locate_panel "$window"
    drop_on view "$data" || fail "$1: the drop was not taken"
    wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "$1: the drop loaded nothing"; }
    close_and_expect_clean_exit "$window"
}

# name|the path, under HOME, that is a FIFO
cases=(
    "the settings file a FIFO|.config/velmora/Velmora.settings"
    "user-dirs.dirs a FIFO|.config/user-dirs.dirs"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name fifo <<<"$entry"
    echo "-- $name"
    rm -rf "$HOME/.config"
    mkdir -p "$(dirname "$HOME/$fifo")"
    mkfifo "$HOME/$fifo"
    expect_load_of_drop "$name"
    [ -p "$HOME/$fifo" ] || fail "$name: the FIFO was replaced"
done
rm -rf "$HOME/.config"

echo "-- a folder named in Latin-1 on the command line"
latin1="$work/caf"$'\xe9'
mv "$data" "$latin1"
"$VELMORA" "$latin1" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "the window did not load the Latin-1 folder"; }
close_and_expect_clean_exit "$window"
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "standard error has something to say about the Latin-1 folder"; }
"$VELMORA" render "$latin1" -o "$work/render.wav" --quiet || fail "velmora render refused the Latin-1 folder"
echo "PASS"
