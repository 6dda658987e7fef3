#!/usr/bin/env bash
# What a careless or hostile client of the accessibility bus does to the real program, a figure a
# line. Each case starts the program afresh on the example data, playing into the recording device,
# on an accessibility bus of its own:
#   press        ten DoAction(0) calls on Load sent back to back: how many answered true, how many
#                folder browsers are open after them
#   set          the time from Ctrl+R to the window's title showing the recording, with no other
#                traffic, and 3 s into a flood of value sets of the blend slider (0 and 2 in turn)
#                kept 200 in flight, then three floods with 10
#   forge        the program's memory, one slider set's round trip and Ctrl+R's time, before and
#                after a million forged EventListenerRegistered signals of 400 bytes from an
#                ordinary client
#   stopped-bus  with a client listening to object:property-change and the accessibility bus's
#                daemon stopped (SIGSTOP): the memory that 40,000 OSC moves of the blend slider take
#                (one every 2 ms), and how long the program goes on after its window is closed
#                (bounded), then the bus goes on (SIGCONT)
#   never-read   the memory before, while 200,000 GetChildren calls on the window sit unread
#                by the client that sent them, and after that client left
#   bus-back     the accessibility bus killed and started again: whether the program is on the new
#                bus 5 s and 15 s later
#
#   bash bench/screen_reader_abuse.sh [VELMORA [CASES...]]
#
# VELMORA defaults to build/velmora; no case named runs them all. The bus client comes from
# build/tests/tools (cmake --build build --target velmora_bus_client; VELMORA_TOOLS names another
# folder). Smaller counts for a quick run:
# VELMORA_ABUSE_PRESSES (10), VELMORA_ABUSE_FORGED (1000000), VELMORA_ABUSE_UNREAD (200000),
# VELMORA_ABUSE_MOVES (40000), VELMORA_ABUSE_FLOOD_SECONDS (20), VELMORA_ABUSE_EXIT_LIMIT (90 s).
# All cases at full counts take about seven minutes.
# Runs as the tests do (tests/isolated.sh), in a session bus of its own: the loads go to this run's
# own buses and program only, and every wait is bounded. Other processes on the machine disturb the
# figures.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${VELMORA_ISOLATED:-}" ] || exec tests/isolated.sh bash "$PWD/bench/screen_reader_abuse.sh" "$@"

source tests/program/lib.sh
source tests/program/a11y_lib.sh
use_private_session_bus "$@"
use_scratch_folder

velmora=$(realpath -m "${1:-build/velmora}")
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(press set forge stopped-bus never-read bus-back)
tools=$(realpath -m "${VELMORA_TOOLS:-build/tests/tools}")
client=$tools/velmora_bus_client
presses=${VELMORA_ABUSE_PRESSES:-10}
forged=${VELMORA_ABUSE_FORGED:-1000000}
unread=${VELMORA_ABUSE_UNREAD:-200000}
moves=${VELMORA_ABUSE_MOVES:-40000}
flood_seconds=${VELMORA_ABUSE_FLOOD_SECONDS:-20}
exit_limit=${VELMORA_ABUSE_EXIT_LIMIT:-90}
examples=$PWD/examples/cmb-tt
blend="omega baryon config"
[ -x "$velmora" ] || { echo "no program at $velmora (build it with tools/build.sh)" >&2; exit 2; }
[ -x "$client" ] || { echo "no $client (cmake --build build --target velmora_bus_client)" >&2; exit 2; }

# What this script started besides the program: ended, and a stopped bus let go, however it ends.
helpers=()
stopped_daemon=""
launcher_pid=""
end_everything()
{
    [ -n "$stopped_daemon" ] && kill -CONT "$stopped_daemon" 2>/dev/null
    for helper in "${helpers[@]}"; do
        kill "$helper" 2>/dev/null || true
    done
    [ -n "$launcher_pid" ] && stop_accessibility_bus
    end_scratch_folder
}
trap end_everything EXIT

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $0 } END { print v[int ((NR + 1) / 2)] }'; } # of lines, by the first number
figure() { printf "%-64s %s\n" "$1:" "$2"; } # label value
rss_mb() { awk -v key="${2:-VmRSS}:" '$1 == key { printf "%.0f", $2 / 1024 }' "/proc/${1:-$pid}/status"; } # [pid [field]]

# The message thread's CPU time (the program's main thread), in clock ticks.
message_thread_ticks() { sed 's/.*) //' "/proc/$pid/task/$pid/stat" | awk '{ print $12 + $13 }'; }

# Waits (at most the seconds given) until the message thread has done next to nothing for a second.
wait_until_settled() # seconds
{
    local before
    for _ in $(seq "$1"); do
        before=$(message_thread_ticks)
        sleep 1
        [ $(($(message_thread_ticks) - before)) -le 5 ] && return 0
    done
    return 1
}

# Waits for a helper to end, at most the seconds given; kills it after that.
finish() # pid seconds
{
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    return 1
}

# Kills the accessibility bus, if one runs, and asks for it again, which starts a new one.
fresh_accessibility_bus()
{
    local old=""
    if [ -n "$launcher_pid" ]; then
        old=$a11y_address
        stop_accessibility_bus
    fi
    # Until the session bus has seen the old launcher go, it may still name the old bus.
    for _ in $(seq 50); do
        start_accessibility_bus
        [ "$a11y_address" != "$old" ] && return 0
        sleep 0.1
    done
    fail "the accessibility bus did not start again"
}

# A new accessibility bus and the program on it, loaded and playing, its window with the keyboard.
start_program()
{
    fresh_accessibility_bus
    "$velmora" "$examples" >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    window=$(wait_for_window '^Velmora$') || { cat "$work/err.txt"; fail "no Velmora window"; }
    locate_panel "$window"
    wait_for_output "$work/out.txt" "^file 14 " || fail "the example data did not load"
    for _ in $(seq 100); do
        timeout 20 "$client" find Velmora >/dev/null 2>&1 && break
        sleep 0.2
    done
    timeout 20 "$client" find Velmora >/dev/null || fail "the program is not on the accessibility bus"
    click_play
    let_play
    xdotool mousemove 0 0 # away from the controls' tooltips
}

end_program()
{
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

# The accessibility bus's dbus-daemon: the owner of org.freedesktop.DBus there is the daemon itself.
# (--bus, not --address: dbus-send says Hello only to the former.) Else the launcher's child.
accessibility_daemon_pid()
{
    local daemon
    daemon=$(dbus-send "--bus=$a11y_address" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                 org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus 2>/dev/null |
                 awk '{ print $2 }') || true
    [ -n "$daemon" ] || daemon=$(pgrep -P "$launcher_pid" -x dbus-daemon) || true
    [ -n "$daemon" ] && echo "$daemon"
}

title() { xdotool getwindowname "$window" 2>/dev/null || true; }

# Milliseconds from pressing Ctrl+R to the window's title changing (the recording starts and says
# so there), looked at with xdotool as often as it answers; "over N ms" past the limit.
ctrl_r_ms() # limit in seconds
{
    local start elapsed
    start=$(now_ms)
    xdotool key ctrl+r
    for (( ; ; )); do
        elapsed=$(($(now_ms) - start))
        [ "$(title)" != Velmora ] && { echo "$elapsed"; return; }
        [ "$elapsed" -ge $(($1 * 1000)) ] && { echo "over $elapsed"; return; }
        sleep 0.01
    done
}

# Stops the recording that ctrl_r_ms started (once its title shows), and waits for the plain title.
stop_recording() # limit in seconds
{
    for _ in $(seq $(($1 * 10))); do
        [ "$(title)" != Velmora ] && break
        sleep 0.1
    done
    [ "$(title)" = Velmora ] && return 0
    xdotool key ctrl+r
    for _ in $(seq $(($1 * 10))); do
        [ "$(title)" = Velmora ] && return 0
        sleep 0.1
    done
    echo "(the recording was still running ${1} s after the second Ctrl+R)" >&2
}

# Moves the blend slider over OSC, between 0.5 and 1.5, one move every 2 ms: slow enough that the
# message thread takes each one (a faster burst is folded into the latest value).
osc_moves() # count
{
    timeout 600 /usr/bin/python3 - "$1" <<'SEND'
import socket, struct, sys, time

def padded(text):
    return text + b"\0" * (4 - len(text) % 4)

def move(value):
    return padded(b"omegaB_DM") + padded(b",fsf") + struct.pack(">f", value) + padded(b"x") + struct.pack(">f", 1.0)

port = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
start = time.monotonic()
for n in range(int(sys.argv[1])):
    port.sendto(move(0.5 if n % 2 == 0 else 1.5), ("127.0.0.1", 7770))
    time.sleep(max(0.0, start + (n + 1) * 0.002 - time.monotonic()))
SEND
}

# One value set's round trip: a client's set less its finding of the slider, the median of three
# sets (each to a new value), as "N ms (set S ms less find F ms)".
set_round_trip()
{
    local value start found set
    for value in 0.5 1 1.5; do
        start=$(now_ms)
        timeout 60 "$client" find "$blend" >/dev/null
        found=$(($(now_ms) - start))
        start=$(now_ms)
        timeout 120 "$client" set "$blend" 1 0 "$value" "$value" >/dev/null
        set=$(($(now_ms) - start))
        echo "$((set - found)) ms (set $set ms less find $found ms)"
    done | median
}

case_press()
{
    local answers count last=-1 same=0
    start_program
    answers=$(timeout 60 "$client" press Load "$presses")
    # The browsers open one after another: counted once their number has held for 3 s.
    for _ in $(seq 40); do
        count=$(xdotool search --onlyvisible --name '^choose data folder\.\.\.$' 2>/dev/null | wc -l)
        [ "$count" -eq "$last" ] && same=$((same + 1)) || same=0
        last=$count
        [ "$same" -ge 6 ] && [ "$count" -gt 0 ] && break
        sleep 0.5
    done
    figure "press burst, $presses DoAction(0) on Load back to back" "$answers"
    figure "press burst, folder browsers open" "$count"
    end_program
}

case_set()
{
    local runs setter latency
    start_program
    runs=$(for _ in 1 2 3; do ctrl_r_ms 30; stop_recording 30; done)
    figure "set flood, Ctrl+R to the title, no flood (3 runs)" "$(echo $runs) ms"
    for in_flight in 200 10 10 10; do
        timeout $((flood_seconds + 120)) "$client" set "$blend" "$in_flight" "$flood_seconds" 0 2 \
            >"$work/set.txt" 2>&1 &
        setter=$!
        helpers+=("$setter")
        sleep 3
        latency=$(ctrl_r_ms $((flood_seconds + 60)))
        finish "$setter" $((flood_seconds + 120)) || echo "(the flood's client did not finish)" >&2
        stop_recording 60
        figure "set flood, Ctrl+R to the title 3 s into ${flood_seconds} s, $in_flight in flight" \
            "$latency ms ($(tr '\n' ' ' <"$work/set.txt" | sed 's/ $//'))"
        wait_until_settled 30 || true
    done
    end_program
}

case_forge()
{
    local rss_before rtt_before ctrl_before start forge_ms rss_after
    start_program
    rtt_before=$(set_round_trip)
    ctrl_before=$(ctrl_r_ms 60)
    stop_recording 60
    wait_until_settled 30 || true
    rss_before=$(rss_mb)
    start=$(now_ms)
    # The client returns once the program has read every signal (see bus_client.cpp).
    timeout 900 "$client" forge "$forged" 400 >"$work/forge.txt" || fail "the forging client failed"
    forge_ms=$(($(now_ms) - start))
    rss_after=$(rss_mb)
    figure "forged listeners, $forged of 400 bytes, sent and read in" "$forge_ms ms"
    figure "forged listeners, slider set round trip (median of 3) before" "$rtt_before"
    figure "forged listeners, Ctrl+R to the title before" "$ctrl_before ms"
    figure "forged listeners, slider set round trip (median of 3) after" "$(set_round_trip)"
    figure "forged listeners, Ctrl+R to the title after" "$(ctrl_r_ms 60) ms"
    stop_recording 60
    wait_until_settled 60 || true
    figure "forged listeners, RSS before, after, at the end" \
        "$rss_before MB, $rss_after MB, $(rss_mb) MB"
    end_program
}

case_stopped_bus()
{
    local listener daemon rss_before rss_after start exited="" elapsed
    start_program
    timeout $((exit_limit + 200)) /usr/bin/python3 "$ATSPI_CLIENT" listen $((exit_limit + 180)) \
        object:property-change >"$work/listen.txt" 2>&1 &
    listener=$!
    helpers+=("$listener")
    wait_for_output "$work/listen.txt" '^listening' || { cat "$work/listen.txt"; fail "the listener did not start"; }
    # The program has heard of the listener once a move reaches it.
    for _ in $(seq 20); do
        timeout 5 oscsend localhost 7770 omegaB_DM fsf 1.$RANDOM x 1.0
        wait_for_output "$work/listen.txt" '^object:property-change' 10 && break
    done
    wait_for_output "$work/listen.txt" '^object:property-change' 1 || fail "no event reached the listener"

    daemon=$(accessibility_daemon_pid) || fail "no pid for the accessibility bus's daemon"
    rss_before=$(rss_mb)
    kill -STOP "$daemon"
    stopped_daemon=$daemon
    osc_moves "$moves"
    wait_until_settled 30 || true
    rss_after=$(rss_mb)
    figure "stopped bus, RSS before and after $moves OSC moves" "$rss_before MB, $rss_after MB"

    close_window "$window"
    start=$(now_ms)
    elapsed=0
    while [ "$elapsed" -lt $((exit_limit * 1000)) ]; do
        kill -0 "$pid" 2>/dev/null || { exited=yes; break; }
        sleep 0.1
        elapsed=$(($(now_ms) - start))
    done
    kill -CONT "$daemon"
    stopped_daemon=""
    if [ -n "$exited" ]; then
        figure "stopped bus, exit after the window's close" "$elapsed ms"
    else
        start=$(now_ms)
        exited="still running 30 s after the bus went on"
        for _ in $(seq 300); do
            kill -0 "$pid" 2>/dev/null || { exited="exited $(($(now_ms) - start)) ms after the bus went on"; break; }
            sleep 0.1
        done
        figure "stopped bus, exit after the window's close" "still running at $elapsed ms; $exited"
    fi
    finish "$listener" 5 || true
    end_program
}

case_never_read()
{
    local reader hold rss_before rss_unread peak daemon daemon_rss="unknown"
    start_program
    wait_until_settled 30 || true
    rss_before=$(rss_mb)
    # The peak from here on (where the kernel lets it be cleared).
    echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || true
    mkfifo "$work/hold"
    timeout 900 "$client" never-read Velmora "$unread" <"$work/hold" >"$work/unread.txt" 2>&1 &
    reader=$!
    helpers+=("$reader")
    exec {hold}>"$work/hold"
    # A program that stops reading a client whose replies pile up holds that client back: then not
    # all its calls are sent in the time given, which is a figure too.
    local sent="all sent"
    wait_for_output "$work/unread.txt" '^sent ' 1200 || sent="not all sent in 120 s: the sender was held back"
    wait_until_settled 120 || echo "(the program was still busy after 120 s)" >&2
    rss_unread=$(rss_mb)
    peak=$(rss_mb "$pid" VmHWM)
    daemon=$(accessibility_daemon_pid) && daemon_rss=$(rss_mb "$daemon")
    exec {hold}>&-
    finish "$reader" 30 || echo "(the client did not leave)" >&2
    wait_until_settled 60 || true
    sleep 2
    figure "never-read client, RSS before, $unread unread ($sent), after it left" \
        "$rss_before MB, $rss_unread MB, $(rss_mb) MB"
    figure "never-read client, the program's peak RSS while it answered" "$peak MB"
    figure "never-read client, the bus daemon's RSS with the calls unread" "$daemon_rss MB"
    rm -f "$work/hold"
    end_program
}

case_bus_back()
{
    local start at
    start_program
    fresh_accessibility_bus
    start=$(now_ms)
    for at in 5 15; do
        sleep "$(awk -v w=$((at * 1000 - ($(now_ms) - start))) 'BEGIN { print (w > 0 ? w / 1000 : 0) }')"
        if timeout 30 "$client" find Velmora >/dev/null 2>&1; then
            figure "bus back, Velmora on the new bus $at s after it started" "yes"
        else
            figure "bus back, Velmora on the new bus $at s after it started" "no"
        fi
    done
    kill -0 "$pid" 2>/dev/null || figure "bus back, the program" "gone"
    end_program
}

figure "load average at the start (1 minute, 2 cores)" "$(cut -d' ' -f1 /proc/loadavg)"
start_recording_device
for name in "${cases[@]}"; do
    case $name in
        press) case_press ;;
        set) case_set ;;
        forge) case_forge ;;
        stopped-bus) case_stopped_bus ;;
        never-read) case_never_read ;;
        bus-back) case_bus_back ;;
        *) fail "no case named $name (press, set, forge, stopped-bus, never-read, bus-back)" ;;
    esac
done
