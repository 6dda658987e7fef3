#!/usr/bin/env bash
# Runs one test command with an X display, a network and a home folder of its own, so that the
# tests of the window and the whole program can run side by side: each starts its own Xvfb, and
# each binds the OSC port (UDP 7770) in a network namespace of its own. Where no namespace can be
# made (no root and no user namespaces), the tests that bind the port take turns on a lock file
# instead. The command's exit status is this script's.
#
#   tests/isolated.sh COMMAND [ARGUMENTS...]
set -uo pipefail

if [ -z "${VELMORA_ISOLATED:-}" ]; then
    export VELMORA_ISOLATED=1
    for unshare in "unshare --net" "unshare --net --map-root-user"; do
        if $unshare true 2>/dev/null; then
            # A new network namespace has only a loopback interface, and it starts down.
            exec $unshare bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
        fi
    done
    # -o: the lock is flock's alone, so nothing the test leaves running can keep it.
    exec flock -o "${TMPDIR:-/tmp}/velmora-tests-udp-7770.lock" "$0" "$@"
fi

scratch=$(mktemp -d)
xvfb_pid=""
cleanup()
{
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb takes the first free display number itself and reports it, so parallel tests never race
# for one. On a busy machine its keymap compiler can fail now and then: it is started again.
start_xvfb()
{
    : >"$scratch/display"
    exec {display_fd}>"$scratch/display"
    Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec {display_fd}>&-
    for _ in $(seq 100); do
        [ -s "$scratch/display" ] && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    return 1
}
for _ in 1 2 3; do
    start_xvfb && break
done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; echo "FAIL: the test's Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"

# Settings, recordings and caches go to a home of the test's own, never the user's.
mkdir -p "$scratch/home"
export HOME=$scratch/home MESA_SHADER_CACHE_DISABLE=true
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
# No desktop's session or accessibility bus (nor the user bus in the desktop's runtime folder): a
# test that wants a screen reader makes its own.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
mkdir -m 700 "$scratch/run"
export XDG_RUNTIME_DIR=$scratch/run
# Velmora's own file browser, which the tests answer, even where the desktop's (zenity or kdialog)
# is installed and would open in its place.
export VELMORA_FILE_BROWSER=builtin

# In the background, so that a timeout's signal ends the test and its display at once.
"$@" &
test_pid=$!
trap 'kill "$test_pid" 2>/dev/null' TERM INT
wait "$test_pid"
status=$?
# A signal interrupts the first wait; the second gives the test's own status.
kill -0 "$test_pid" 2>/dev/null && { wait "$test_pid"; status=$?; }
exit "$status"
