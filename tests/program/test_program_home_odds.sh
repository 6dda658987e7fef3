#!/usr/bin/env bash
# What the home folder may hold, or lack, beyond the settings file. With a FIFO as
# ~/.config/user-dirs.dirs (where JUCE would look for the desktop's folders, and block for ever),
# Load, Ctrl+R and Ctrl+E each do what they do. With HOME empty, the window works, a recording says
# in the title why it cannot start, and nothing is made at the root of the file system. With
# ~/.config a file, standard error holds only Velmora's own lines (PulseAudio's client printed
# "Failed to load cookie file" for every connection).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES
use_scratch_folder
start_recording_device # HOME is $work/home
data="$work/data"
cp -r "$EXAMPLES" "$data"
home=$HOME

load_through_browser()
{
    click_load
    choose_folder "$data"
    wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "Load loaded nothing"; }
}

record_and_stop()
{
    press_in_window ctrl+r
    wait_for_window '^Velmora - recording to velmora-[0-9-]*\.wav$' >/dev/null ||
        { cat "$work/err.txt"; fail "Ctrl+R did not start a recording"; }
    press_in_window ctrl+r
    wait_for_output "$work/err.txt" "^Velmora: recording saved as $HOME/Music/Velmora/" ||
        { cat "$work/err.txt"; fail "the recording was not saved in ~/Music/Velmora"; }
}

open_and_cancel_export()
{
    press_in_window ctrl+e
    question=$(wait_for_window '^Export the playing loop$') || fail "Ctrl+E asked nothing"
    timeout 10 xdotool windowfocus --sync "$question" || true
    xdotool key Return
    chooser=$(wait_for_window '^Export the playing loop as\.\.\.$') || fail "the export's file browser did not open"
    timeout 10 xdotool windowfocus --sync "$chooser" || true
    xdotool key Escape
}

# name|what the window is asked to do (a function above)
fifo_cases=(
    "Load|load_through_browser"
    "Ctrl+R|record_and_stop"
    "Ctrl+E|open_and_cancel_export"
)

for entry in "${fifo_cases[@]}"; do
    IFS='|' read -r name action <<<"$entry"
    echo "-- ~/.config/user-dirs.dirs a FIFO: $name"
    rm -rf "$HOME/.config" "$HOME/Music"
    mkdir -p "$HOME/.config"
    mkfifo "$HOME/.config/user-dirs.dirs"
    start_velmora
    "$action"
    # The window still answers: a drop would not, were it stuck in a read.
    press_in_window ctrl+r
    wait_for_window '^Velmora - recording to' >/dev/null || fail "$name: the window stopped answering"
    press_in_window ctrl+r
    close_and_expect_clean_exit "$window"
    [ -p "$HOME/.config/user-dirs.dirs" ] || fail "$name: the FIFO was replaced"
done
rm -rf "$HOME/.config" "$HOME/Music"

echo "-- HOME empty"
made_before=$(ls -d /.config /Music 2>/dev/null || true)
HOME='' start_velmora "$data"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "HOME empty: the folder was not loaded"; }
press_in_window ctrl+r
wait_for_window '^Velmora - cannot record: there is no home folder to keep it in \(HOME is empty\)$' >/dev/null ||
    { cat "$work/err.txt"; fail "HOME empty: the title does not say why nothing records"; }
wait_for_output "$work/err.txt" '^Velmora: cannot record: there is no home folder to keep it in (HOME is empty)$' ||
    { cat "$work/err.txt"; fail "HOME empty: standard error does not say why nothing records"; }
click_play # the sound device's client looks for its cookie too
let_play
click_stop
close_and_expect_clean_exit "$window"
if [ -n "$made_before" ]; then
    echo "   (not checked: $made_before stood before the test)"
else
    made=$(ls -d /.config /Music 2>/dev/null || true)
    [ -z "$made" ] || fail "HOME empty: the program made $made"
fi

echo "-- ~/.config a file"
touch "$HOME/.config"
start_velmora
click_play
let_play
click_stop
record_and_stop
close_and_expect_clean_exit "$window"
if grep -v '^Velmora: ' "$work/err.txt"; then
    fail "~/.config a file: standard error holds the lines above, which are not Velmora's"
fi
echo "PASS"
