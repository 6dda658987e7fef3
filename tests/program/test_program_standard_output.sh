#!/usr/bin/env bash
# Standard output can neither stop the window nor end up anywhere else. Started with one of its
# three standard descriptors closed, the program finds /dev/null there (otherwise the next file
# it opens takes the number: JUCE's message socket would take descriptor 1, every printed line
# would go into it and the window would freeze). With standard output a pipe that nobody reads, a burst of OSC echoes
# and the analysis lines of a drop cannot hold up the OSC server or the window: the program still
# ends on SIGTERM as it should, and says on standard error how many lines it dropped.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_OSC_BURST VELMORA_XDND_DROP
use_scratch_folder
start_recording_device

ends_on_sigterm() # what
{
    kill -TERM "$pid"
    wait_for_exit "$pid" 30
    pid=""
    [ "$EXIT_CODE" -eq 0 ] || { cat "$work/err.txt"; fail "$1: exit code $EXIT_CODE after SIGTERM"; }
}

# name|descriptor closed|how it is closed
cases=(
    "standard input closed|0|<&-"
    "standard output closed|1|>&-"
    "standard error closed|2|2>&-"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name fd redirection <<<"$entry"
    echo "-- $name"
    : >"$work/out.txt"
    : >"$work/err.txt"
    case $fd in
    0) "$VELMORA" "$EXAMPLES" <&- >"$work/out.txt" 2>"$work/err.txt" & ;;
    1) "$VELMORA" "$EXAMPLES" >&- 2>"$work/err.txt" & ;;
    2) "$VELMORA" "$EXAMPLES" >"$work/out.txt" 2>&- & ;;
    esac
    pid=$!
    window=$(wait_for_window '^Velmora$') || fail "$name: no Velmora window"
    target=$(readlink "/proc/$pid/fd/$fd" || true)
    [ "$target" = /dev/null ] || fail "$name ($redirection): descriptor $fd is '$target', not /dev/null"
    ends_on_sigterm "$name"
    [ "$fd" -eq 1 ] || grep -q "^Outputting on 2 channels$" "$work/out.txt" ||
        fail "$name: the set-up line did not reach standard output"
done

echo "-- standard output a pipe that nobody reads"
mkfifo "$work/unread"
# This shell holds the pipe open for reading, and never reads.
exec {holder}<>"$work/unread"
"$VELMORA" >"$work/unread" 2>"$work/err.txt" {holder}>&- &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"
locate_panel "$window"
# Whether the pipe takes no more: no writer could write into it now, the program's neither.
pipe_is_full()
{
    /usr/bin/python3 - "$work/unread" <<'PY'
import os, select, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
sys.exit(1 if select.select([], [fd], [], 0)[1] else 0)
PY
}
# More echoes than the pipe holds, in bursts until it is full (a slow OSC server, as under a
# sanitizer, loses much of one burst in its socket's buffer): whatever the program prints from then
# on waits in the program, as the analysis lines of the drop that follows will.
for _ in $(seq 30); do
    timeout 60 "$VELMORA_OSC_BURST" 2000
    pipe_is_full && break
done
pipe_is_full || fail "thirty bursts of echoes did not fill the pipe"
drop_on view "$EXAMPLES" || fail "the drop was not taken"
ends_on_sigterm "an unread standard output"
exec {holder}<&-
grep -E -q "^Velmora: [0-9]+ lines of standard output were dropped: nothing read them in time$" "$work/err.txt" ||
    { cat "$work/err.txt"; fail "standard error does not say how many lines were dropped"; }
grep -E "^Velmora: [0-9]+ lines" "$work/err.txt"
echo "PASS"
