#!/usr/bin/env bash
# A screen reader reads and drives the whole window over AT-SPI. Under a private session bus with
# AT-SPI's accessibility bus, the program loads the example folder (the command line's FOLDER) and
# an independent AT-SPI client (pyatspi):
# - reads the tree against a table of roles, names and values;
# - hears the events a screen reader follows (focus, values, the status line's announcement);
# - sets master, the blend, the file number and the band's lower thumb and presses Play and Stop,
#   and the recording of what played holds, buffer for buffer, the sound of the same moves made
#   by hand (computed headless by velmora_replay);
# - sees the export's questions open as an alert.
# Standard output stays the program's own lines, as without a screen reader.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK
use_private_session_bus "$@"
use_scratch_folder
start_accessibility_bus

moves=(load master 0.7 blend 1.5 file 4 band-low 300 blend 0.25)
mkdir "$work/expected"
"$VELMORA_REPLAY" "$EXAMPLES" "$work/expected" "${moves[@]}" >"$work/expected/analysis.txt" || fail "velmora_replay failed"

start_recording_device
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
expect_view_of_move 0
a11y wait-app

# The tree: depth|role|name|value [minimum..maximum/step]. The window's own buttons and the labels
# are there too; these are the ones a user works with.
a11y tree >"$work/tree.txt"
cat >"$work/expected-tree.txt" <<'TREE'
0|application|Velmora|
1|frame|Velmora|
2|slider|master|0.5 [0..1/0.01]
2|slider|peak bw|1 [0.01..1/0.0001]
2|slider|bpf|2999 [40..2999/1]
2|slider|omega baryon config|0 [0..2/0.001]
2|slider|omega vacuum file number|1 [1..5/1]
2|push button|Load|
2|push button|Play|
2|push button|Stop|
2|image|spectrum view|
2|slider|bpf lower thumb|0 [40..2999/1]
2|slider|bpf upper thumb|2999 [40..2999/1]
2|label|ready, push play ->|
TREE
cut -d'|' -f1-4 "$work/tree.txt" | grep -Fx -f "$work/expected-tree.txt" >"$work/found.txt" || true
diff <(sort "$work/expected-tree.txt") <(sort "$work/found.txt") || { cat "$work/tree.txt"; fail "the tree lacks the rows above"; }
grep -q '^2|slider|master|.*|.*enabled.*focusable.*showing.*vertical.*visible' "$work/tree.txt" ||
    fail "master's states are not those of an enabled, showing, vertical slider"
[ "$(a11y text 'ready, push play ->')" = "ready, push play ->" ] || fail "the status line's text is not readable"

# Events: the window starts with the focus on Play (a folder was given); two Tabs move it over Stop
# to master, an arrow key moves master; each is heard.
start_listening "$work/events.txt" object:state-changed:focused object:property-change:accessible-value
xdotool key Tab Tab
wait_for_output "$work/events.txt" '^object:state-changed:focused|slider|master|1' || { cat "$work/events.txt"; fail "no focus event for master"; }
xdotool key Up
wait_for_output "$work/events.txt" '^object:property-change:accessible-value|slider|master|' || { cat "$work/events.txt"; fail "no value event for master"; }
stop_listening
xdotool key Down # back to 0.5: the sound below starts from the load's state

# The moves, through AT-SPI alone.
a11y set master 0.7
a11y press Play
let_play
a11y set 'omega baryon config' 1.5
let_play
a11y set 'omega vacuum file number' 4
let_play
a11y set 'bpf lower thumb' 300
let_play 16
a11y set 'omega baryon config' 0.25
let_play
a11y press Stop

# A dialog opened is seen, with its questions. Typed into its first box (where "1" stands
# selected), each key is one character inserted at the caret, and the caret's move is told.
xdotool key ctrl+e
a11y wait alert 'Export the playing loop'
start_listening "$work/typing.txt" object:text-changed object:text-caret-moved
xdotool type 25
wait_for_output "$work/typing.txt" '^object:text-caret-moved|.*|2$' || { cat "$work/typing.txt"; fail "no caret move after typing"; }
diff <(printf '%s\n' 'object:text-changed:delete|Times over (1 to 200)|0' \
                     'object:text-changed:insert|Times over (1 to 200)|0' \
                     'object:text-changed:insert|Times over (1 to 200)|1') \
     <(grep '^object:text-changed' "$work/typing.txt" | cut -d'|' -f1,3,4) ||
    { cat "$work/typing.txt"; fail "typing was not told as one character at a time, at the caret"; }
stop_listening
xdotool key Escape

close_and_expect_clean_exit "$window"
stop_recording_device

expect_recorded_states 1 2 3 4 5

{ echo "Outputting on 2 channels"; cat "$work/expected/analysis.txt"; } | diff - "$work/out.txt" ||
    fail "the program's standard output differs from its output without a screen reader"
stop_accessibility_bus
echo "PASS"
