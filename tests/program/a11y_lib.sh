# Shared steps of the screen-reader tests: a private session bus with AT-SPI's accessibility bus on
# it, as a desktop has, and the AT-SPI client that reads and drives the program as a screen reader
# does. Sourced after lib.sh.

atspi=$(dirname "${BASH_SOURCE[0]}")/../tools/atspi_client.py

# Runs the calling script again inside a session bus of its own (a desktop's bus, with its screen
# reader, stays out of it). Call first, with the script's arguments.
use_private_session_bus()
{
    if [ -z "${VELMORA_PRIVATE_BUS:-}" ]; then
        unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
        VELMORA_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
    fi
}

# Starts AT-SPI's bus launcher on the session bus and waits until it answers; sets launcher_pid.
start_accessibility_bus()
{
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.log" 2>&1 &
    launcher_pid=$!
    for _ in $(seq 100); do
        a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
                           org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') && [ -n "$a11y_address" ] && return 0
        sleep 0.1
    done
    cat "$work/a11y-bus.log"
    fail "AT-SPI's accessibility bus did not start"
}

# The accessibility bus's processes: the launcher, its bus daemon and the registry.
stop_accessibility_bus()
{
    pkill -KILL -P "$launcher_pid" 2>/dev/null || true
    kill -KILL "$launcher_pid" 2>/dev/null || true
    pkill -KILL -f "at-spi2-registryd" 2>/dev/null || true
}

a11y() { timeout 60 /usr/bin/python3 "$atspi" "$@"; }
