#!/usr/bin/env bash
# What a blind user hears: Orca, the screen reader, under a private session bus with AT-SPI's
# bus, through a whole session with the keyboard alone:
# - the program starts without a folder, and Orca says the window;
# - Ctrl+O opens the folder browser, whose controls Orca reads; the user types the folder above
#   the data, picks the data's folder in the list and opens it (Return presses a dialog's focused
#   button, as everywhere in JUCE); the load's status texts are spoken;
# - Tab and Shift+Tab go round the controls, each spoken with its name, role and value; the arrow
#   and Page keys speak the slider's new value;
# - Space plays; Ctrl+R's start and stop and Ctrl+E's questions are spoken.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
start_recording_device
start_orca

start_velmora
hear '^Velmora frame\.$'
hear '^Load push button\.$'

# The folder browser, by keyboard: the load's status, the dialog, its controls, the typed folder.
press_and_listen ctrl+o
hear '^notification loading data files\.\.\.$'
hear '^choose data folder\.\.\.( frame\.)?$'
tab_to '^Files\.$'
tab_to '^file entry'
xdotool type --delay 5 "$(dirname "$EXAMPLES")"
press_and_listen Return
press_and_listen shift+Tab
hear '^Files\.$'
press_and_listen Down
hear "^$(basename "$EXAMPLES")\\.\$"
press_and_listen Return
tab_to '^Open push button\.$'
press_and_listen Return
hear '^notification ready, push play ->; 15 of 15 files gave spectra\.?$' 60
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }

# Round the controls, and their values.
tab_to '^master vertical slider 0\.50\.$'
hear '^Loudness, 0 to 1\.'
press_and_listen Up
hear '^0\.51$'
press_and_listen Page_Up
hear '^0\.61$'
press_and_listen Tab
hear '^peak bw vertical slider 1\.0000\.$'
press_and_listen shift+Tab
hear '^master vertical slider 0\.61\.$'

# Playing, a recording's start and stop, the export's questions.
press_and_listen space
let_play
press_and_listen ctrl+r
hear '^notification recording to velmora-.*\.wav\.$'
let_play 8
press_and_listen ctrl+r
hear '^notification recording saved as .*/velmora-.*\.wav\.$'
press_and_listen ctrl+e
hear '^alert Export the playing loop\.$'
hear '^Times over \(1 to 200\) entry 1'
press_and_listen Tab
hear '^Sample rate combo box\.$'
hear '^5996 Hz, as played\.?$'
press_and_listen Down
hear '44100 Hz'
# Without a window manager nothing gives the main window the focus back when the dialog goes
# (a desktop's does); the keys still reach it.
press_and_listen Escape
press_and_listen space

kill "$orca_pid" 2>/dev/null || true
close_and_expect_clean_exit "$window"
stop_recording_device
echo "PASS"
