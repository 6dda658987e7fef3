#!/usr/bin/env bash
# A failure of what the window was asked for reaches a screen reader as it happens, wherever the
# keyboard focus is: under a private session bus with AT-SPI's accessibility bus, an AT-SPI client
# hears the announcement (a notification that shows with the text) of a recording that cannot
# start (~/Music a file) and of a drop that loads nothing, and reads the window's new title.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA VELMORA_XDND_DROP
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus
start_recording_device # HOME is $work/home
touch "$HOME/Music"

"$VELMORA" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"
locate_panel "$window"
a11y wait-app

start_listening "$work/events.txt" object:state-changed:showing object:property-change:accessible-name

# what|how it is brought about|the text a screen reader hears (a grep pattern)
cases=(
    "a recording that cannot start|press_in_window ctrl+r|cannot record: $HOME/Music is not a folder"
    "a drop that loads nothing|drop_on view 'file://$work/gone'|the drop loads nothing: $work/gone is gone"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name action text <<<"$entry"
    echo "-- $name"
    eval "$action"
    wait_for_output "$work/events.txt" "^object:state-changed:showing|notification|$text|1\$" ||
        { cat "$work/events.txt"; fail "$name: no announcement of '$text'"; }
    wait_for_output "$work/events.txt" "^object:property-change:accessible-name|frame|Velmora - $text|" ||
        { cat "$work/events.txt"; fail "$name: no word of the title's change to 'Velmora - $text'"; }
done

stop_listening
close_and_expect_clean_exit "$window"
stop_accessibility_bus
echo "PASS"
