# Shared steps of the whole-program tests: start Velmora, find its window, click its controls.
# Sourced by the test scripts, which then name the tools they run (uses_tools) and set "work" (or
# call use_scratch_folder).

fail() { echo "FAIL: $*"; exit 1; }

tests_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the tests run, by name. The build writes where its program and tools are into
# tests/program_tools.sh in its build folder, and ctest names that file in VELMORA_TEST_TOOLS (see
# tests/CMakeLists.txt); to run a test by hand, set it likewise. The file names:
#   VELMORA, VELMORA_EXECUTABLE   the program as a test starts it, and its executable itself
#   EXAMPLES, PD_EXAMPLE_PATCH    the example data set, and the README's Pure Data patch
#   VELMORA_REPLAY, VELMORA_RECORDING_CHECK, AUDIO_FILE_SAMPLES, VELMORA_OSC_FLOOD_SENDER,
#   VELMORA_OSC_BURST, VELMORA_XDND_DROP, VELMORA_BUS_CLIENT, VELMORA_JACK_CLIENT
#                                 the tests' own tools (tests/tools), each named after its target
if [ -n "${VELMORA_TEST_TOOLS:-}" ]; then
    [ -r "$VELMORA_TEST_TOOLS" ] || fail "VELMORA_TEST_TOOLS names $VELMORA_TEST_TOOLS, which cannot be read"
    source "$VELMORA_TEST_TOOLS"
fi
# The tools that are scripts beside the tests, the same for every build.
ATSPI_CLIENT=$tests_folder/tools/atspi_client.py
ORCA_SPEECH=$tests_folder/tools/orca_speech.py
SLOW_READER=$tests_folder/tools/slow_reader.py

# Fails at once, saying why, unless each tool named is there: a build folder without the file, or
# a build that did not make the tool (a sanitizer build makes only those its tests need), stops the
# test before it starts anything.
uses_tools() # NAME...
{
    [ -n "${VELMORA_TEST_TOOLS:-}" ] ||
        fail "VELMORA_TEST_TOOLS is not set: run the test with ctest, or set it to tests/program_tools.sh in a build folder"
    local name
    for name in "$@"; do
        [ -n "${!name:-}" ] || fail "$VELMORA_TEST_TOOLS names no $name"
        [ -e "${!name}" ] || fail "$name is not there: ${!name} (build it: tools/build.sh, or its target alone)"
    done
}

# The user's settings file as Velmora keeps it, holding these values only: each argument NAME=VALUE
# (no quote, ampersand or angle bracket in them). Sets settings to its path.
write_settings() # NAME=VALUE...
{
    settings=$HOME/.config/velmora/Velmora.settings
    mkdir -p "$(dirname "$settings")"
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<PROPERTIES>'
        local pair
        for pair in "$@"; do echo "  <VALUE name=\"${pair%%=*}\" val=\"${pair#*=}\"/>"; done
        echo '</PROPERTIES>'
    } >"$settings"
}

# A scratch folder in $work for a script that starts the program ($pid) and the recording device's
# server ($pulse_pid): both are ended and the folder removed when the script exits, however it does.
use_scratch_folder()
{
    work=$(mktemp -d)
    pid=""
    pulse_pid=""
    trap end_scratch_folder EXIT
}

end_scratch_folder()
{
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
    [ -n "${jack_pid:-}" ] && stop_jack_server
    rm -rf "$work"
}

# A count of underruns at the title's end is left out of what is matched: a loaded machine may bring
# them to any test that plays, and the one test of them reads the title itself. So a regex that
# ends the title with $ lets " - N underruns" stand before its end.
wait_for_window() # title regex [tries of a tenth of a second] -> prints the window id
{
    local pattern=$1 id
    [[ $pattern == *'$' ]] && pattern="${pattern%\$}( - [0-9]+ underruns?)?\$"
    for _ in $(seq "${2:-200}"); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Sets PANEL_X and PANEL_Y, the screen position of the panel's top left corner.
locate_panel() # window id
{
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local border=$(( (WIDTH - 700) / 2 ))
    PANEL_X=$((X + border))
    PANEL_Y=$((Y + HEIGHT - 340 - border))
}

# Starts the program with its standard output in $work/out.txt and its standard error in
# $work/err.txt; sets pid, window (its id) and the panel's place on the screen.
start_velmora() # [arguments]
{
    "$VELMORA" "$@" >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    # The title may already say something after the name (a remembered device that is gone).
    window=$(wait_for_window '^Velmora( - .*)?$') || { cat "$work/err.txt"; fail "no Velmora window"; }
    locate_panel "$window"
}

# The panel's parts as CMBComponent::resized lays them out: x y width height, in panel coordinates.
# Every click, crop and drop of the tests aims at a part of this table, by name; corner is the
# panel's empty lower right corner, where only its background is drawn.
declare -A PANEL_BOUNDS=(
    [load]="5 310 71 24" [play]="282 310 71 24" [stop]="362 310 71 24" [status]="85 310 187 24"
    [view]="10 10 500 200" [master]="536 40 47 168" [peak_width]="592 56 40 131" [band]="649 56 31 136"
    [blend]="50 278 384 24" [file_number]="442 278 150 24" [corner]="660 300 40 40")

bounds() { echo "${PANEL_BOUNDS[$1]}"; } # part -> x y width height

# A point of a part on the screen: its centre, or the point given from its top left corner (an
# empty x or y keeps the centre's).
screen_point() # part [x y] -> x y
{
    local b=(${PANEL_BOUNDS[$1]})
    [ ${#b[@]} -eq 4 ] || fail "the panel has no part named '$1'" >&2
    echo $((PANEL_X + b[0] + ${2:-$((b[2] / 2))})) $((PANEL_Y + b[1] + ${3:-$((b[3] / 2))}))
}

# A part's rectangle on the screen, as ImageMagick's -crop takes it.
screen_crop() # part
{
    local b=(${PANEL_BOUNDS[$1]})
    echo "${b[2]}x${b[3]}+$((PANEL_X + b[0]))+$((PANEL_Y + b[1]))"
}

# A fingerprint of what a part shows on the screen now: it changes when the part is drawn anew.
part_look() # part
{
    import -window root -crop "$(screen_crop "$1")" +repage -depth 8 rgb:- | md5sum
}

# Clicks a part at a point of its own (its centre without one).
click_control() # part [x y, from its top left corner]
{
    local point
    point=$(screen_point "$@")
    xdotool mousemove $point click 1
}

# Right-clicks a part at its centre, which opens its menu.
right_click_control() # part
{
    local point
    point=$(screen_point "$1")
    xdotool mousemove $point click 3
}

# Rests the mouse on a part (its centre, or a point of its own), clicking nothing.
point_at() # part [x y]
{
    local point
    point=$(screen_point "$@")
    xdotool mousemove $point
}

click_load() { click_control load; }
click_play() { click_control play; }
click_stop() { click_control stop; }

# Clicks a vertical slider at local row $2, halfway across. The old-school look insets a linear
# slider's track by 8 pixels at each end, and a click anywhere on it snaps the value to the mouse.
click_slider_row() { click_control "$1" "" "$2"; } # part row

# Clicks the master where its track gives 0.7 (y 94 of the panel, 0.697 up the track from y 200
# to 48, snapped to 0.01).
click_master_to_0_7() { click_slider_row master 54; }

# The right half of the buttons beside the file number's box, "+".
click_file_number_up() { click_control file_number 131; }

# The blend slider beyond the right end of its track (x 58..426), which sets its maximum, 2.
click_blend_past_its_end() { click_control blend 380; }

# Drops a file, a folder or a whole text/uri-list on a part of the window ($window), as a file
# manager does over XDND (VELMORA_XDND_DROP); a status other than 0 where the window did not take it.
drop_on() # part, path or URI list
{
    local point
    point=$(screen_point "$1")
    timeout 20 "$VELMORA_XDND_DROP" "$window" $point "$2"
}

# Presses keys in the focused window one after another, 40 ms apart, as a hand does.
press_keys() # xdotool key names
{
    xdotool key --delay 40 "$@"
}

# Presses keys with the keyboard focus in the window, which a click on Stop gives it (Stop changes
# nothing where nothing plays).
press_in_window() # xdotool key names
{
    click_stop
    xdotool key "$@"
}

# Runs the program to its end, as a script would, without a window: sets CODE, and leaves its
# standard output and error in $work/out.txt and $work/err.txt.
run_velmora() # arguments
{
    CODE=0
    "$VELMORA_EXECUTABLE" "$@" >"$work/out.txt" 2>"$work/err.txt" || CODE=$?
}

wait_for_output() # file pattern [tries]
{
    for _ in $(seq "${3:-200}"); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Sends one OSC message as a remote controller would, and waits for the program's echo of it.
send_osc() # path value
{
    timeout 5 oscsend localhost 7770 "$1" fsf "$2" x 1.0
    wait_for_output "$work/out.txt" "^$1 <- f:$(printf %f "$2") \$" || fail "no echo of OSC $1 $2"
}

# Where the view draws the largest bin after move $1 of a replay into $work/expected: the view maps
# bin i to x = i / 1499.5 - 1 of the 500-pixel-wide view, so to pixel i * 250 / 1499.5.
expected_column() { awk -v k="$1" '$1 == k { printf "%.2f", $2 * 250 / 1499.5 }' "$work/expected/display-peaks.txt"; }

# The view's highest white point: "row leftmost rightmost" of the topmost row that holds white.
view_highest_point()
{
    import -window root -crop "$(screen_crop view)" +repage -depth 8 png:- |
        convert png:- -colorspace gray -threshold 50% txt:- |
        awk -F'[,: ]+' '/#FFFFFF/ { x = $1; y = $2
                                    if (top == "" || y < top) { top = y; left = x; right = x }
                                    else if (y == top) { if (x < left) left = x; if (x > right) right = x } }
                        END { if (top != "") print top, left, right }'
}

# Waits until the view's highest point stands where move $1 puts the largest bin (within two
# pixels), as it must once the move's blend is drawn.
expect_view_of_move()
{
    local want point
    want=$(expected_column "$1")
    [ -n "$want" ] || fail "no display peak computed for move $1"
    for _ in $(seq 100); do
        point=$(view_highest_point)
        if [ -n "$point" ] && awk -v w="$want" -v p="$point" 'BEGIN { split (p, a, " ")
                c = (a[2] + a[3] + 1) / 2; d = c - w; exit ! (a[1] <= 2 && d <= 2 && d >= -2) }'; then
            echo "view after move $1: highest point (row left right) $point, largest bin at x $want"
            return 0
        fi
        sleep 0.1
    done
    [ -n "${VELMORA_SCREENSHOT:-}" ] && import -window root "$VELMORA_SCREENSHOT"
    fail "after move $1 the view's highest point (row left right) is '$point', the largest bin is at x $want"
}

# Buffers that the recording device ($work/capture.raw) holds: 1024 frames, 2 float channels each.
recorded_buffers() { echo $(($(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0) / (1024 * 2 * 4))); }

# Lets the stream play a few more buffers (4, or the number given), so that the state a move made
# is surely heard.
let_play() # [buffers]
{
    local target=$(($(recorded_buffers) + ${1:-4}))
    for _ in $(seq 400); do
        [ "$(recorded_buffers)" -ge "$target" ] && return 0
        sleep 0.05
    done
    fail "the recording stopped growing at $(recorded_buffers) buffers"
}

# A window's rectangle on the screen, or a part of it, as ImageMagick's -crop takes it.
window_crop() # window id [x y width height, in the window]
{
    eval "$(xdotool getwindowgeometry --shell "$1")"
    if [ $# -gt 1 ]; then
        echo "${4}x${5}+$((X + $2))+$((Y + $3))"
    else
        echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
    fi
}

# The pixels of a rectangle of the screen, as text, and how many colours it holds.
screen_pixels() { import -window root -crop "$1" +repage -depth 8 txt:- 2>/dev/null | tail -n +2 | awk '{ print $3 }'; }
screen_colours() { import -window root -crop "$1" +repage -depth 8 png:- 2>/dev/null | identify -format %k png:- 2>/dev/null || echo 0; }

# Waits until a dialog of the program is up and drawn, and prints its id (for $(...): a failure's
# message goes to standard error). It must be the program's own window: a desktop file browser
# (zenity or kdialog, which JUCE starts in place of its own where one is installed) cannot be
# answered here, so the test stops at once and says so.
wait_for_dialog() # title regex, what it is
{
    local id owner
    id=$(wait_for_window "$1") || fail "$2 did not open" >&2
    owner=$(xdotool getwindowpid "$id" 2>/dev/null || true)
    if [ "$owner" != "$pid" ]; then
        fail >&2 "$2 is not Velmora's own but $(ps -o comm= -p "${owner:-0}" 2>/dev/null || echo "another program's") (pid ${owner:-unknown}): run the tests with VELMORA_FILE_BROWSER=builtin, as tests/isolated.sh does"
    fi
    # Drawn: more than one colour in the window.
    for _ in $(seq 100); do
        [ "$(screen_colours "$(window_crop "$id")")" -gt 1 ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "$2 came up but was never drawn" >&2
}

# In JUCE's file browsers (the folder browser and the save dialog alike): the file box and the
# button that takes it (Open or Save), in the dialog's window.
browser_file_box=(60 427 530 20)
browser_accept=(544 475)

# Types a path into a browser's file box, again until the box shows a change (a click that
# came before the dialog took input is lost), then presses the button that takes it and waits
# until the dialog is gone.
answer_browser() # dialog id, absolute path, what it is
{
    local box before
    box=$(window_crop "$1" "${browser_file_box[@]}")
    before=$(screen_pixels "$box" | md5sum)
    for _ in $(seq 5); do
        xdotool mousemove --window "$1" $((browser_file_box[0] + browser_file_box[2] / 2)) \
            $((browser_file_box[1] + browser_file_box[3] / 2)) click 1
        xdotool key ctrl+a
        xdotool type --delay 5 "$2"
        for _ in $(seq 20); do
            [ "$(screen_pixels "$box" | md5sum)" != "$before" ] && break 2
            sleep 0.1
        done
    done
    [ "$(screen_pixels "$box" | md5sum)" != "$before" ] || fail "$3 never showed the path typed into it"
    xdotool mousemove --window "$1" "${browser_accept[@]}" click 1
    wait_for_window_gone "$1" || fail "$3 did not close when its button was pressed"
}

wait_for_window_gone() # window id
{
    for _ in $(seq 200); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}

# Picks a folder in the folder browser that Load opens.
choose_folder() # absolute path
{
    local dialog
    dialog=$(wait_for_dialog '^choose data folder\.\.\.$' "the folder browser") || exit 1
    answer_browser "$dialog" "$1" "the folder browser"
}

# Presses Return in the folder browser, which takes the folder it shows, and waits until it closes.
take_folder_as_opened() # [what opened it]
{
    local dialog
    dialog=$(wait_for_dialog '^choose data folder\.\.\.$' "${1:-the folder browser}") || exit 1
    timeout 10 xdotool windowfocus --sync "$dialog" key Return
    wait_for_window_gone "$dialog" || fail "Return did not close the folder browser"
}

# Answers the program's "save as" dialog with a file.
save_as() # dialog window id, absolute path
{
    answer_browser "$1" "$2" "the save dialog"
}

close_window() # window id
{
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH - 14)) $((Y + 12)) click 1
}

# Waits for a child process to end and sets EXIT_CODE to its exit code; fails if it is still
# running after the given number of seconds (a close click that missed its window would
# otherwise hang the test). Not for $(...): only this shell can wait for its children.
wait_for_exit() # pid [seconds]
{
    EXIT_CODE=0
    for _ in $(seq $((${2:-30} * 10))); do
        if ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]; then
            wait "$1" || EXIT_CODE=$?
            return 0
        fi
        sleep 0.1
    done
    describe_stuck_process "$1"
    fail "process $1 still running after its window was closed"
}

# What a process that does not end is doing, for the failure's report: whether its window is
# still there (a close that never arrived) or gone (an exit that does not finish), the end of its
# standard error, and each thread's name, state and where in the kernel it waits.
describe_stuck_process() # pid
{
    echo "-- process $1: windows $(xdotool search --pid "$1" 2>/dev/null | paste -sd, || true)" >&2
    tail -n 20 "$work/err.txt" 2>/dev/null >&2 || true
    for task in /proc/"$1"/task/*; do
        echo "thread $(cat "$task/comm" 2>/dev/null): $(cut -d' ' -f3 "$task/stat" 2>/dev/null)" \
            "waits in $(cat "$task/wchan" 2>/dev/null)" >&2
    done
}

# Closes the program's window and expects the program (started as $pid, its standard error in
# $work/err.txt) to end with exit code 0.
close_and_expect_clean_exit() # window id
{
    close_window "$1"
    wait_for_exit "$pid" 60
    pid=""
    [ "$EXIT_CODE" -eq 0 ] || { cat "$work/err.txt" 2>/dev/null; fail "exit code $EXIT_CODE"; }
}

# Moves a window to the screen's top left corner and waits until it stays there: a program
# that is still placing its window can put it back where it wanted it.
move_window_aside() # window id
{
    for _ in $(seq 50); do
        xdotool windowmove "$1" 0 0
        sleep 0.2
        eval "$(xdotool getwindowgeometry --shell "$1")"
        [ "$X" -eq 0 ] && [ "$Y" -eq 0 ] && return 0
    done
    fail "window $1 did not move aside"
}

# Makes this shell's default ALSA device the tests' recorder (tests/recording_device.sh): whatever
# a program plays there goes, exactly as it was written, into $work/capture.raw, paced in real time.
# Sets pulse_pid; the caller ends that server.
start_recording_device()
{
    local verb name value
    while read -r verb name value; do
        case $verb in
            set) export "$name=$value" ;;
            unset) unset "$name" ;;
        esac
    done < <("$tests_folder/recording_device.sh" environment "$work")
    "$tests_folder/recording_device.sh" serve "$work" &
    pulse_pid=$!
    for _ in $(seq 100); do
        timeout 5 pactl info >/dev/null 2>&1 && return 0
        kill -0 "$pulse_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/pulse.log"
    fail "the recording device's PulseAudio server did not start"
}

# Adds ALSA devices beside the recording device, each writing what it is sent, exactly, into
# $work/NAME.raw, through the same server. Devices added while a program runs are there for it
# once it brings its sound library up again.
add_recording_devices() # name...
{
    local name
    for name in "$@"; do
        cat >>"$ALSA_CONFIG_PATH" <<CONF
pcm.$name {
    type file
    file "$work/$name.raw"
    format "raw"
    slave.pcm { type pulse }
}
CONF
    done
}

# Waits until the device NAME ($work/NAME.raw; capture for the default) has eight buffers; fails
# naming it otherwise.
wait_for_sound_in() # name
{
    for _ in $(seq 200); do
        [ "$(stat -c %s "$work/$1.raw" 2>/dev/null || echo 0)" -ge $((8 * 1024 * 2 * 4)) ] && return 0
        sleep 0.05
    done
    fail "nothing reached $1"
}

# Holds the recording device's capture against the states velmora_replay computed into
# $work/expected (played-K.f32 for each K given, in order): every buffer is one of them, in that
# order, each at least once. Prints how many buffers each state took.
expect_recorded_states() # K...
{
    local k played=()
    for k in "$@"; do played+=("$work/expected/played-$k.f32"); done
    "$VELMORA_RECORDING_CHECK" "$work/capture.raw" "${played[@]}" >"$work/states.txt" ||
        { cat "$work/states.txt"; fail "the recording is not the sound of the same moves computed headless"; }
    cat "$work/states.txt"
}

# Waits until no stream plays into the recording device: its sink has stopped running.
wait_until_device_idle()
{
    local state
    for _ in $(seq 100); do
        state=$(timeout 5 pactl list short sinks 2>/dev/null | awk '$2 == "cap" { print $NF }')
        [ -n "$state" ] && [ "$state" != RUNNING ] && return 0
        sleep 0.1
    done
    fail "the recording device still plays (its sink is '$state')"
}

# Ends the recording device's server, so that everything the program played is in the recording.
stop_recording_device()
{
    kill "$pulse_pid"
    wait "$pulse_pid" 2>/dev/null || true
    pulse_pid=""
}

# A JACK server of this script's own on JACK's dummy driver (no sound card: it keeps time alone),
# at RATE frames a second in periods of 1024 frames, under a name no other run uses; every JACK
# client started from here on (Velmora too) finds it through JACK_DEFAULT_SERVER. Started again, it
# comes back under the same name. Only one test's server runs at a time (jackd holds the lock file
# that the unit tests' servers take too: see tests/AudioCapture.h), so this may first wait for
# another test's. Sets jack_pid; the scratch folder's end stops it.
start_jack_server() # rate
{
    [ -n "${jack_name:-}" ] || jack_name=velmora-test-$$-$RANDOM
    export JACK_DEFAULT_SERVER=$jack_name JACK_NO_START_SERVER=1
    export JACK_NO_AUDIO_RESERVATION=1
    # The subshell takes the lock and becomes jackd, which holds it while it lives; Velmora, started
    # by this shell, never holds it.
    (
        flock 9
        exec jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r "$1" -p 1024
    ) 9>"${TMPDIR:-/tmp}/velmora-tests-jack.lock" >>"$work/jackd.log" 2>&1 &
    jack_pid=$!
    for _ in $(seq 1200); do
        timeout 5 jack_lsp >/dev/null 2>&1 && return 0
        kill -0 "$jack_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/jackd.log"
    fail "the JACK server did not start"
}

# Asks a child process to end (SIGTERM) and waits until it has, up to the given seconds; one
# that will not go is killed.
end_child() # pid [seconds]
{
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    for _ in $(seq $((${2:-5} * 10))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Ends the server as a user does, so that it leaves JACK's registry; one that will not go is killed.
stop_jack_server()
{
    end_child "$jack_pid" 5
    jack_pid=""
}
