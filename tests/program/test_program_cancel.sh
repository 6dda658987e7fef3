#!/usr/bin/env bash
# Load, then cancel the folder browser with Escape: the status line shows "loading data
# files..." while the browser is up and reads as before once it is gone. Then a real load
# from the same running program. The program is started from an unrelated, empty working
# folder, so nothing it does may depend on where it was started. Last, a browser choice that
# names neither browser is named once on standard error, and Load still opens one.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES
use_scratch_folder
export HOME=$work

mkdir "$work/elsewhere"
cd "$work/elsewhere"
start_velmora

status_shot() # file: the status line's pixels, as text
{
    import -window root -crop "$(screen_crop status)" +repage -depth 8 txt:- >"$1"
}

# Waits until the status line looks as it did in the first file; the last shot goes to the second.
status_back_to() # file shot-file
{
    for _ in $(seq 100); do
        status_shot "$2"
        cmp -s "$1" "$2" && return 0
        sleep 0.1
    done
    return 1
}

# The status line as the user sees it before any load (the first paint may still be coming).
for _ in $(seq 50); do
    status_shot "$work/start.txt"
    grep -qi '#F0FFFF' "$work/start.txt" && break # azure text has been drawn
    sleep 0.1
done
grep -qi '#F0FFFF' "$work/start.txt" || fail "no status text on the panel"

click_load
dialog=$(wait_for_dialog '^choose data folder\.\.\.$' "the folder browser") || exit 1
move_window_aside "$dialog" # off the status line, which lies under the centred browser
for _ in $(seq 50); do # the window redraws what the browser uncovered
    status_shot "$work/browsing.txt"
    cmp -s "$work/start.txt" "$work/browsing.txt" || break
    sleep 0.1
done
cmp -s "$work/start.txt" "$work/browsing.txt" && fail "the status line did not change while the browser was open"

timeout 10 xdotool windowfocus --sync "$dialog" key Escape || true
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^choose data folder\.\.\.$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^choose data folder\.\.\.$' >/dev/null 2>&1 && fail "Escape did not close the browser"
status_back_to "$work/start.txt" "$work/cancelled.txt" ||
    fail "the status line is not back to its first text after Cancel"
grep -q "^file " "$work/out.txt" && fail "a cancelled browser still loaded something"
kill -0 "$pid" 2>/dev/null || fail "the program ended after Cancel"
echo "cancel: status line restored"

# The same program now loads the example data, found by its absolute path alone.
click_load
choose_folder "$EXAMPLES"
wait_for_output "$work/out.txt" "^file 14 " || { cat "$work/out.txt" "$work/err.txt"; fail "no analysis lines for the last file"; }
grep -q "could not read" "$work/err.txt" && { cat "$work/err.txt"; fail "a file of the example set was not read"; }
for _ in $(seq 50); do
    status_shot "$work/ready.txt"
    ! cmp -s "$work/ready.txt" "$work/browsing.txt" && ! cmp -s "$work/ready.txt" "$work/start.txt" && break
    sleep 0.1
done
cmp -s "$work/ready.txt" "$work/start.txt" && fail "the status line still asks for a data set after the load"
cmp -s "$work/ready.txt" "$work/browsing.txt" && fail "the status line still says the files are loading"
echo "load: $(grep -c ' peak number ' "$work/out.txt") peak lines"
[ "$(ls -A "$work/elsewhere")" = "" ] || fail "the program wrote into its working folder: $(ls -A "$work/elsewhere")"
[ -n "${VELMORA_SCREENSHOT:-}" ] && import -window root "$VELMORA_SCREENSHOT"

close_and_expect_clean_exit "$window"

# A browser choice that names neither browser is named once on standard error and taken as the
# desktop's: Load opens that where one is installed, and the built-in browser where none is.
# Either is cancelled here, the desktop's by ending it, which the program takes as Cancel.
export VELMORA_FILE_BROWSER=sideways
start_velmora
export VELMORA_FILE_BROWSER=builtin
for round in 1 2; do
    for _ in $(seq 50); do
        status_shot "$work/before-$round.txt"
        grep -qi '#F0FFFF' "$work/before-$round.txt" && break # the status text is drawn
        sleep 0.1
    done
    click_load
    browser=$(wait_for_window '^choose data folder\.\.\.$') || fail "Load opened no browser ($round)"
    owner=$(xdotool getwindowpid "$browser" 2>/dev/null || true)
    if [ "$owner" = "$pid" ]; then
        opened="the built-in browser"
        timeout 10 xdotool windowfocus --sync "$browser" key Escape || true
    else
        opened="the desktop's, $(ps -o comm= -p "$owner" 2>/dev/null || true)"
        kill "$owner"
    fi
    wait_for_window_gone "$browser" || fail "the browser did not close ($round)"
    # The window takes clicks again once Load has returned, which the status line shows; a click
    # before that is dropped, as any click behind the browser is.
    status_back_to "$work/before-$round.txt" "$work/after-$round.txt" || fail "the status line did not come back ($round)"
done
[ "$(grep -c VELMORA_FILE_BROWSER "$work/err.txt")" -eq 1 ] &&
    grep -q '^Velmora: VELMORA_FILE_BROWSER is "sideways", neither builtin nor desktop; taken as desktop$' "$work/err.txt" ||
    { cat "$work/err.txt"; fail "standard error does not name the unknown browser choice once"; }
echo "unknown browser choice: named once; Load opened $opened"
close_and_expect_clean_exit "$window"
echo "PASS"
