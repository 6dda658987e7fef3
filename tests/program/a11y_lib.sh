# Shared steps of the screen-reader tests: a private session bus with AT-SPI's accessibility bus on
# it, as a desktop has, and the AT-SPI client that reads and drives the program as a screen reader
# does (lib.sh's ATSPI_CLIENT). Sourced after lib.sh.

# Runs the calling script again inside a session bus of its own (a desktop's bus, with its screen
# reader, stays out of it). Call first, with the script's arguments.
use_private_session_bus()
{
    if [ -z "${VELMORA_PRIVATE_BUS:-}" ]; then
        unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
        VELMORA_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
    fi
}

# Asks the session bus for AT-SPI's accessibility bus, as a desktop's programs do, and waits until
# it answers. The session bus starts the one bus launcher itself: a second launcher started beside
# it could lose the race for the bus's name after its bus was announced on the display. Sets
# a11y_address and launcher_pid.
start_accessibility_bus()
{
    for _ in $(seq 100); do
        a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
                           org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') && [ -n "$a11y_address" ] && break
        sleep 0.1
    done
    [ -n "${a11y_address:-}" ] || fail "AT-SPI's accessibility bus did not start"
    launcher_pid=$(bus_owner_pid --session org.a11y.Bus) || fail "no pid for AT-SPI's bus launcher"
}

# The pid of the process that owns NAME on the bus given by the first argument.
bus_owner_pid()
{
    dbus-send "$1" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" 2>/dev/null | awk '{ print $2 }'
}

# Kills this test's accessibility bus: its registry, the bus daemon and the launcher (and only
# these: tests running beside this one have buses of their own).
stop_accessibility_bus()
{
    local registry_pid
    # --bus, not --address: a connection by address never says Hello, and the bus answers nothing.
    registry_pid=$(bus_owner_pid "--bus=$a11y_address" org.a11y.atspi.Registry) || true
    [ -n "$registry_pid" ] && kill -KILL "$registry_pid" 2>/dev/null || true
    pkill -KILL -P "$launcher_pid" 2>/dev/null || true
    kill -KILL "$launcher_pid" 2>/dev/null || true
}

a11y() { timeout 60 /usr/bin/python3 "$ATSPI_CLIENT" "$@"; }

# Starts an AT-SPI client that writes the events named to FILE, one a line, and waits until it
# listens. Sets listener; stop_listening ends it. (Started as a shell function in the background,
# the client would outlive a kill of the subshell and hold the test's output open to its end.)
start_listening() # file event...
{
    local file=$1
    shift
    timeout 60 /usr/bin/python3 "$ATSPI_CLIENT" listen 60 "$@" >"$file" 2>&1 &
    listener=$!
    wait_for_output "$file" '^listening' || { cat "$file"; fail "the event listener did not start"; }
}

stop_listening()
{
    kill "$listener" 2>/dev/null || true
    wait "$listener" 2>/dev/null || true
}

# Starts Orca, the screen reader, with what it says written to $work/orca.log, and waits until
# it is on. Sets orca_pid. Orca runs once per user: where one already runs (a desktop's screen
# reader), the test cannot start its own without ending the user's, and is skipped (status 77).
start_orca()
{
    # Another test's Orca takes a moment to shut down after its test; a desktop's never does.
    for _ in $(seq 150); do
        pgrep -u "$(id -u)" -x orca >/dev/null || break
        sleep 0.1
    done
    if pgrep -u "$(id -u)" -x orca >/dev/null; then
        echo "SKIP: Orca already runs for this user; this test needs one of its own"
        exit 77
    fi
    /usr/bin/python3 "$ORCA_SPEECH" "$work/orca.log" \
        >"$work/orca.out" 2>&1 &
    orca_pid=$!
    trap 'stop_orca; end_scratch_folder' EXIT
    heard_from=0
    for _ in $(seq 600); do
        grep -q "EVENT MANAGER: Activated" "$work/orca.log" 2>/dev/null && return 0
        kill -0 "$orca_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/orca.out"
    fail "Orca did not start"
}

# Ends this test's Orca and waits until it is gone (it shuts down on SIGTERM), so that the next
# test that needs an Orca of its own does not find this one still there.
stop_orca()
{
    end_child "$orca_pid" 10
}

# What Orca has spoken since the last press_and_listen, a line for each utterance.
spoken()
{
    tail -n +$((heard_from + 1)) "$work/orca.log" 2>/dev/null |
        sed -n -e "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" -e "s/.*SPEECH OUTPUT: '\(.*\)' *$/\1/p"
}

# Presses keys in the focused window, and listens from here on: spoken and hear take only what Orca
# says after these keys.
press_and_listen() # xdotool key names
{
    heard_from=$(wc -l <"$work/orca.log")
    xdotool key "$@"
}

# Waits until Orca has said something matching the pattern since the last press_and_listen.
hear() # extended regex [seconds]
{
    for _ in $(seq $((${2:-20} * 10))); do
        spoken | grep -qE -- "$1" && return 0
        sleep 0.1
    done
    echo "Orca's last words (those since the last key after the '>'):"
    (heard_from=0 spoken | head -n -"$(spoken | wc -l)" | tail -12 | sed 's/^/    /'
     spoken | sed 's/^/  > /')
    fail "Orca did not say /$1/"
}

# Tabs on (at most ten times) until Orca announces the control matching the pattern.
tab_to() # extended regex
{
    for _ in $(seq 10); do
        press_and_listen Tab
        for _ in $(seq 50); do
            [ -n "$(spoken)" ] && break
            sleep 0.1
        done
        sleep 0.3 # the rest of the announcement
        spoken | grep -qE -- "$1" && return 0
    done
    fail "ten Tabs and Orca never said /$1/"
}
