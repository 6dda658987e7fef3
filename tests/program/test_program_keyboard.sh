#!/usr/bin/env bash
# A session with the keyboard alone: Ctrl+O and Return load the data set in the folder the browser
# opens in, Tab and Shift+Tab walk through the controls with a visible mark on the focused one,
# arrow and Page keys move each slider (Shift for the band's lower thumb), Space plays and stops,
# also while a number is being typed into the file-number box, and Ctrl+Q quits. The recorded
# sound is held, buffer by buffer, against what the engine computes headless for the same moves.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK
use_scratch_folder

# What each key leaves the slider set to (before it snaps and clamps the value), in order. Move 0
# is the load, which sets master 0.5, peak bw 1, the band's thumbs 0 and 2999, blend 0, file 1.
# A page is a tenth of the range in whole steps: 0.1, 0.099, 296 bins, 0.2, and one file.
moves=(load
    file 2                 # typed into the box
    master 0.6 master 0.61 # Page Up, Up
    peak-width 0.901       # Page Down
    band-high 2703         # Page Down
    band-low 1 band-low 336 # Shift+Up (held to the range's 40), Shift+Page Up
    blend 0.2 blend 0.201  # Page Up, Right
    file 3 file 4          # Up, Page Up
    blend 0.2              # Left, after Shift+Tab back
    blend 0.199)           # Left after Stop: never heard
mkdir "$work/expected"
"$VELMORA_REPLAY" "$EXAMPLES" "$work/expected" "${moves[@]}" >"$work/expected/analysis.txt" || fail "velmora_replay failed"

start_recording_device

# Without a remembered folder the browser opens in the working folder: start in the data's.
cd "$EXAMPLES"
start_velmora
xdotool mousemove 0 0 # nowhere near a control, so that no tooltip comes up

# The pixels of the one-pixel frame two pixels outside a part of the panel, and how many of them
# are azure.
frame_pixels() # part
{
    local b=($(bounds "$1"))
    echo $((2 * (b[2] + 4) + 2 * (b[3] + 2)))
}
azure_frame_pixels() # part
{
    local b=($(bounds "$1")) corner
    corner=($(screen_point "$1" -2 -2))
    import -window root -crop $((b[2] + 4))x$((b[3] + 4))+${corner[0]}+${corner[1]} +repage -depth 8 txt:- |
        awk -F'[,: ]+' -v w=$((b[2] + 4)) -v h=$((b[3] + 4)) 'NR > 1 && ($1 == 0 || $2 == 0 || $1 == w - 1 || $2 == h - 1) &&
                                                            /#F0FFFF/ { n++ } END { print n + 0 }'
}
expect_mark() # yes|no, part
{
    local want=$1 all n
    all=$(frame_pixels "$2")
    for _ in $(seq 50); do
        n=$(azure_frame_pixels "$2")
        [ "$want" = yes ] && [ "$n" -eq "$all" ] && return 0
        [ "$want" = no ] && [ "$n" -lt $((all / 2)) ] && return 0
        sleep 0.1
    done
    fail "focus mark around $2 expected: $want; $n of its $all frame pixels are azure"
}

press_keys ctrl+o
take_folder_as_opened "the folder browser that Ctrl+O opens"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
# The load's slider resets arrive through the message loop, and must come before the keys below.
expect_view_of_move 0
expect_mark no master

# The focus is back on Load, where the window started; Shift+Tab goes back over the view to the
# file number. A digit opens its box; Space plays while the box is open and types nothing there.
press_keys shift+Tab shift+Tab 2 space
let_play
press_keys Return # the box takes the 2
let_play

# On from the file number over the view, Load, Play and Stop, round the end to the master.
press_keys Tab Tab Tab Tab Tab
expect_mark yes master
press_keys Prior
let_play
press_keys Up
let_play
press_keys Tab
expect_mark no master
echo "focus mark: around the master while it has the focus, and only then"
press_keys Next # peak bw
let_play
press_keys Tab Next # bpf: the upper thumb
let_play
press_keys shift+Up # the lower thumb
let_play
press_keys shift+Prior
let_play
press_keys Tab Prior # blend
let_play
press_keys Right
let_play
press_keys Tab Up # file number
let_play
press_keys Prior
let_play
press_keys shift+Tab Left # back to the blend
let_play

# Space stops with a slider focused: what the next key moves is never heard.
press_keys space
wait_until_device_idle
press_keys Left

press_keys ctrl+q
wait_for_exit "$pid" 60
pid=""
[ "$EXIT_CODE" -eq 0 ] || { cat "$work/err.txt"; fail "Ctrl+Q: exit code $EXIT_CODE"; }
stop_recording_device

expect_recorded_states $(seq 0 12)

{
    echo "Outputting on 2 channels"
    cat "$work/expected/analysis.txt"
} >"$work/expected-out.txt"
diff "$work/expected-out.txt" "$work/out.txt" >"$work/out.diff" || { head -40 "$work/out.diff"; fail "standard output differs"; }

if [ -s "$work/err.txt" ]; then
    cat "$work/err.txt"
    fail "unexpected output on standard error"
fi
echo "PASS"
