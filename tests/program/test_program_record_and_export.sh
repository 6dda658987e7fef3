#!/usr/bin/env bash
# Taking the sound away from the window. While the real program plays into the recording device,
# Ctrl+R records what plays (the title says so) through moves by mouse and over OSC, and Ctrl+R
# stops it; the view's right-click menu then exports the playing loop twice over, and Ctrl+E
# exports it again resampled. Read back with libsndfile, the recording must be a run of the very
# buffers the device received, and the exports the engine's loop of the final state, as the device
# gets it. The status line never changes. A long export, once seen at work, stops when the window
# closes, and leaves nothing when the window is killed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_REPLAY VELMORA_RECORDING_CHECK AUDIO_FILE_SAMPLES
use_scratch_folder

mkdir "$work/expected"
"$VELMORA_REPLAY" "$EXAMPLES" "$work/expected" load blend 1.5 master 0.7 >"$work/expected/analysis.txt" || fail "velmora_replay failed"

start_recording_device # sets HOME to a scratch home: recordings go to its Music/Velmora
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines"; }
xdotool mousemove 0 0 # away from the controls' tooltips

# The status line as the settled window shows it after the load. The load sets its text before its
# slider resets reach the view, so once the view shows the loaded state, two looks in a row agree.
expect_view_of_move 0
status_before=""
for _ in $(seq 40); do
    look=$(part_look status)
    [ "$look" = "$status_before" ] && break
    status_before=$look
done

click_play
let_play
xdotool key ctrl+r
wait_for_window '^Velmora - recording to velmora-[0-9-]*\.wav$' >/dev/null || fail "the title does not show the recording"
let_play
send_osc omegaB_DM 1.5
let_play
click_master_to_0_7
let_play
xdotool mousemove 0 0
xdotool key ctrl+r
wait_for_window '^Velmora$' >/dev/null || fail "the title still shows a recording"
wait_for_output "$work/err.txt" "^Velmora: recording saved as " || { cat "$work/err.txt"; fail "no word of the saved recording"; }
recorded=$(sed -n 's/^Velmora: recording saved as //p' "$work/err.txt")
case "$recorded" in "$HOME"/Music/Velmora/velmora-*.wav) ;; *) fail "the recording went to $recorded" ;; esac
let_play

# Waits for a dialog of the program until it is drawn, and gives it the keyboard. Drawn means
# its modal loop runs, and has run what it posted before (the export's questions give their
# number box the focus that way).
dialog_with_focus() # title regex, what it is -> prints the window id
{
    local id
    id=$(wait_for_dialog "$1" "$2") || exit 1
    timeout 10 xdotool windowfocus --sync "$id" >&2 || true
    echo "$id"
}

# Answers the export's questions: the times over, the rate (0 as played, 2 for 48000 Hz) and the
# file.
ask_for_export() # times rate-steps file
{
    dialog_with_focus '^Export the playing loop$' "the export's question" >/dev/null || exit 1
    xdotool type "$1"
    [ "$2" -gt 0 ] && { xdotool key Tab; for _ in $(seq "$2"); do xdotool key Down; done; xdotool key shift+Tab; }
    xdotool key Return
    chooser=$(dialog_with_focus '^Export the playing loop as\.\.\.$' "the export's file chooser") || exit 1
    save_as "$chooser" "$3"
}

# The same, then waits until the file is there and the dialogs are gone.
answer_export() # times rate-steps file
{
    ask_for_export "$@"
    for _ in $(seq 200); do [ -s "$3" ] && break; sleep 0.1; done
    [ -s "$3" ] || fail "no export written to $3"
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^Export the playing loop' >/dev/null 2>&1 || break; sleep 0.1; done
}

# The files the program holds open in $work that have no name there: an export's unfinished file
# (and a video's sound beside it), which gets its name only once it is whole.
unfinished_files() { find "/proc/$pid/fd" \( -lname "$work/#*" -o -lname "$work/.velmora-*" \) 2>/dev/null | wc -l; }

# Whether an export into FILE is at work: the title names it, and its unfinished file is open.
export_at_work() # file
{
    xdotool getwindowname "$window" 2>/dev/null | grep -qF "exporting to ${1##*/}" && [ "$(unfinished_files)" -ge 1 ]
}

# Asks for an export of 200 loops as an MP4 into FILE with the keyboard focus in the window, and
# waits until it is seen at work. A machine that writes all of it before it is seen gets another
# (the file written removed, once the title no longer tells of it), three at most.
long_export_at_work() # file
{
    local attempt
    for attempt in 1 2 3; do
        timeout 10 xdotool windowfocus --sync "$window"
        xdotool key ctrl+e
        ask_for_export 200 0 "$1"
        for _ in $(seq 300); do
            export_at_work "$1" && return 0
            [ -e "$1" ] && break
            sleep 0.1
        done
        [ -e "$1" ] || fail "the export to ${1##*/} was not seen at work after half a minute: the title is" \
            "'$(xdotool getwindowname "$window")', $(unfinished_files) unfinished files are open"
        echo "${1##*/} was written before it was seen at work"
        forget_written_export "$1"
    done
    fail "three exports of 200 loops were each written before they could be seen at work"
}

# Removes an export that a fast machine wrote whole before the test could act while it was at work,
# once the window is done with it (its title no longer tells of it), so that another can be asked for.
forget_written_export() # file
{
    for _ in $(seq 100); do
        xdotool getwindowname "$window" | grep -qF "exporting to" || break
        sleep 0.1
    done
    rm "$1"
}

# The view's menu: "Export the playing loop...", twice over, as played. The menu comes up under
# the mouse, a window of the program's own; once it is drawn, Return takes its first item.
program_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
windows_before=$(program_windows)
for attempt in 1 2 3 4 5; do
    right_click_control view
    menu=""
    for _ in $(seq 100); do
        menu=$(comm -13 <(echo "$windows_before") <(program_windows) | head -1)
        [ -n "$menu" ] && [ "$(screen_colours "$(window_crop "$menu")")" -gt 1 ] && break
        sleep 0.1
    done
    [ -n "$menu" ] || fail "a right click on the view brought up no menu"
    xdotool key Return
    wait_for_window '^Export the playing loop$' 50 >/dev/null && break
    xdotool key Escape
done
answer_export 2 0 "$work/twice.wav"

# Ctrl+E: once, resampled to 48 kHz, as FLAC. The dialogs took the keyboard focus; it comes back.
timeout 10 xdotool windowfocus --sync "$window"
xdotool key ctrl+e
answer_export 1 2 "$work/once.flac"

# Ctrl+E to a name ending in .mkv: a video of the loop and the view (tests/test_video.cpp checks
# what such a video holds; here, that the window's export writes one).
timeout 10 xdotool windowfocus --sync "$window"
xdotool key ctrl+e
answer_export 1 0 "$work/once.mkv"

# A long export (200 loops as an MP4, a minute or more to write here) is written while the window
# goes on answering: the title tells of it, and Ctrl+E meanwhile says it is still being written.
# Closing the window stops it, and no file is left of it. Each of these is done once the export is
# seen at work; a machine that writes the whole export first gets another.
for attempt in 1 2 3; do
    long_export_at_work "$work/long.mp4"
    timeout 10 xdotool windowfocus --sync "$window"
    xdotool key ctrl+e
    answer=$(dialog_with_focus '^Export( the playing loop)?$' "the answer to Ctrl+E during the export") || exit 1
    [ "$(xdotool getwindowname "$answer")" = Export ] && break
    # Ctrl+E asks for a new export, which is right only if the long one was written in the
    # moment between its look and the key.
    [ -s "$work/long.mp4" ] || fail "Ctrl+E asked for a new export while long.mp4 was being written"
    xdotool key Escape
    wait_for_window_gone "$answer" || fail "Escape did not close the export's question"
    [ "$attempt" -lt 3 ] || fail "three exports of 200 loops were each written before Ctrl+E reached them"
    echo "long.mp4 was written before Ctrl+E reached it; another export"
    forget_written_export "$work/long.mp4"
done
xdotool key Return
wait_for_window_gone "$answer" || fail "Return did not close the word that the export is still being written"

# The dialogs are gone once the window is redrawn: give it a moment.
for _ in $(seq 150); do [ "$(part_look status)" = "$status_before" ] && break; sleep 0.1; done
[ "$(part_look status)" = "$status_before" ] || { [ -n "${VELMORA_SCREENSHOT:-}" ] && import -window root "$VELMORA_SCREENSHOT"; fail "the status line changed"; }
click_stop
# The window closes while an export is at work: the long one, or another where it is written by now.
if ! export_at_work "$work/long.mp4"; then
    echo "long.mp4 was written before the window closed; another export"
    forget_written_export "$work/long.mp4"
    long_export_at_work "$work/long.mp4"
fi
close_and_expect_clean_exit "$window"
stop_recording_device
grep -q '^Velmora: the export to .*/long\.mp4 was stopped as the window closed; no file is left$' "$work/err.txt" ||
    fail "closing the window did not say the export was stopped: $(cat "$work/err.txt")"
[ -z "$(ls -A "$work" | grep long)" ] || fail "the stopped export left $(ls -A "$work" | grep long)"

# The recording: exactly buffers the device received, while the moves were made.
info=$("$AUDIO_FILE_SAMPLES" "$recorded" "$work/recorded.raw") || fail "libsndfile cannot read the recording"
echo "recording: $info"
case "$info" in "5996 2 "*" wav float") ;; *) fail "the recording is \"$info\"" ;; esac
"$VELMORA_RECORDING_CHECK" --run-of "$work/capture.raw" "$work/recorded.raw" || fail "the recording is not what the device received"
"$VELMORA_RECORDING_CHECK" "$work/capture.raw" "$work/expected/played-0.f32" "$work/expected/played-1.f32" "$work/expected/played-2.f32" ||
    fail "the device did not play the states of the moves"

# The exports: the final state's loop as the device gets it, twice; and once at 48 kHz.
info=$("$AUDIO_FILE_SAMPLES" "$work/twice.wav" "$work/twice.raw") || fail "no export through the view's menu"
[ "$info" = "5996 2 35976 wav float" ] || fail "the menu's export is \"$info\""
"$VELMORA_RECORDING_CHECK" "$work/twice.raw" "$work/expected/played-2.f32" || fail "the export is not the playing loop, twice"
info=$("$AUDIO_FILE_SAMPLES" "$work/once.flac" "$work/once.raw") || fail "no export through Ctrl+E"
[ "$info" = "48000 2 144000 flac pcm24" ] || fail "Ctrl+E's export is \"$info\""
[ "$(head -c 4 "$work/once.mkv" | od -An -tx1 | tr -d ' ')" = 1a45dfa3 ] || fail "Ctrl+E's video is no Matroska file"

# Nothing on standard error but where the recording went.
grep -v -e '^Velmora: recording saved as ' -e '^Velmora: its score saved as ' -e '^Velmora: the export to .* was stopped' "$work/err.txt" &&
    fail "unexpected output on standard error"

# A window ended while it exports where no handler runs (SIGKILL, as the OOM killer or a crash would
# end it) leaves nothing either: the export's file has no name until it is complete. Written when
# the window holds a file open in the folder besides the tests' own.
start_velmora "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/err.txt"; fail "no analysis lines after the restart"; }
long_export_at_work "$work/killed.mp4"
kill -KILL "$pid"
wait_for_exit "$pid" 30
pid=""
left=$(ls -A "$work" | grep -e killed -e '^\.velmora-' || true)
[ -z "$left" ] || fail "the killed window's export left $left"
echo "a window killed while it exports: nothing left"
echo "PASS"
