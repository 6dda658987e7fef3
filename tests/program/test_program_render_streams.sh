#!/usr/bin/env bash
# The render's output and score as scripts and pipelines meet them: standard output, a FIFO, a
# device, links and read-only files as the output; standard input, `<(...)`, a FIFO and files with
# a byte order mark as the score; a long render's progress on a terminal; and a render ended by
# SIGINT, SIGTERM, SIGHUP or SIGKILL while it writes, an audio file or a video, which must leave
# nothing behind. Needs neither a display nor a sound device.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA_EXECUTABLE EXAMPLES AUDIO_FILE_SAMPLES
use_scratch_folder
cd "$work"
unset DISPLAY
render() { "$VELMORA_EXECUTABLE" render "$EXAMPLES" "$@"; }

# --- the output: what the name names is written into, never replaced
render -q -o plain.wav --loops 2
render -o - --loops 2 | cat >piped.wav # the analysis lines must not go into the sound
cmp -s plain.wav piped.wav || fail "-o - into a pipe is not the file's bytes ($(stat -c %s piped.wav) bytes)"
render -q -o - --loops 2 >redirected.wav
cmp -s plain.wav redirected.wav || fail "-o - into a file is not the file's bytes"
[ ! -e ./- ] || fail "-o - made a file named -"

mkfifo fifo
cat fifo >from-fifo.wav &
reader=$!
render -q -o fifo --loops 2
wait "$reader"
cmp -s plain.wav from-fifo.wav || fail "the FIFO's reader got $(stat -c %s from-fifo.wav) bytes, not the file"
[ -p fifo ] || fail "the FIFO was replaced"
echo "standard output (pipe and file) and a FIFO: the file's bytes"

if mknod null c 1 3 2>/dev/null; then
    render -q -o null || fail "a render into a null device failed"
    [ -c null ] || fail "the device node was replaced by a $(stat -c %F null)"
    echo "a device node: written into, still a device"
else
    echo "SKIPPED: a device node of our own (not root)"
fi

cp plain.wav target.wav
ln -s target.wav link.wav
ln plain.wav second-name.wav
render -q -o link.wav
render -q -o plain.wav
[ -L link.wav ] || fail "the symbolic link was replaced"
[ "$("$AUDIO_FILE_SAMPLES" target.wav x.raw)" = "5996 2 17988 wav float" ] || fail "the link's target was not written"
[ "$("$AUDIO_FILE_SAMPLES" second-name.wav x.raw)" = "5996 2 17988 wav float" ] || fail "the file's other name kept the old sound"
echo "a symbolic link's target and every name of a file take the sound"

# --- the score from anything that can be read
printf '0 blend 1\n1 gain 0.2\n' >score.txt
render -q -o from-file.wav --score score.txt
printf '\357\273\2770 blend 1\n1 gain 0.2\n' >bom.txt
render -q -o from-bom.wav --score bom.txt
printf '0 blend 1\n1 gain 0.2\n' | render -q -o from-stdin.wav --score -
render -q -o from-process.wav --score <(printf '0 blend 1\n1 gain 0.2\n')
for got in from-bom.wav from-stdin.wav from-process.wav; do
    cmp -s from-file.wav "$got" || fail "$got does not sound as the score from a file"
done

# A FIFO that nothing writes yet is waited for, and standard error says so.
mkfifo score-fifo
render -q -o from-fifo-score.wav --score score-fifo 2>waiting.txt &
pid=$!
wait_for_output waiting.txt 'waiting for a program to write the score into "score-fifo"' 300 ||
    fail "no word of waiting for the score's FIFO: $(cat waiting.txt)"
printf '0 blend 1\n1 gain 0.2\n' >score-fifo
wait_for_exit "$pid" 60
pid=""
[ "$EXIT_CODE" -eq 0 ] || fail "the render from a FIFO ended with $EXIT_CODE: $(cat waiting.txt)"
cmp -s from-file.wav from-fifo-score.wav || fail "the score from a FIFO does not sound as from a file"
echo "scores from a file with a byte order mark, standard input, <(...) and a FIFO: the same sound"

# A million moves too late to be heard: one line says so.
awk 'BEGIN { print "0 blend 1"; for (n = 0; n < 999999; n++) print 100 + n % 14000, "gain 0.5" }' >late.txt
render -q -o late.wav --seconds 10 --score late.txt 2>late-err.txt
[ "$(cat late-err.txt)" = "velmora render: 999999 of the score's moves, on lines 2 to 1000000, come after the render's end; they are not heard" ] ||
    fail "late moves: $(head -c 300 late-err.txt)"
echo "late moves: $(cat late-err.txt)"

# --- a long render's progress: on a terminal only, never with -q, and gone when it ends. The
# output is a FIFO read slowly, so that the render lasts long enough to tell of itself.
render -q -o minute.wav --seconds 60 --format wav16
rm -f fifo && mkfifo fifo
for run in "--terminal" "--terminal -q" "--file"; do
    read -r mode quiet <<<"$run"
    "$SLOW_READER" "$mode" fifo slow.wav said.txt -- \
        "$VELMORA_EXECUTABLE" render "$EXAMPLES" -o fifo --seconds 60 --format wav16 ${quiet:+"$quiet"} >/dev/null ||
        fail "$run: the render ended with $?: $(cat said.txt)"
    cmp -s minute.wav slow.wav || fail "$run: the slowly read FIFO did not get the file's bytes"
    progress=$(tr '\r' '\n' <said.txt | grep -c '^velmora render: [0-9]*% done, about [0-9]* [a-z]* *[0-9]* *[a-z]* *left'"$(printf '\033')"'\[K$' || true)
    if [ "$run" = --terminal ]; then
        [ "$progress" -ge 1 ] || fail "no progress on a terminal: $(od -c said.txt | head -20)"
        [ "$(tail -c 4 said.txt | od -An -c | tr -d ' ')" = '\r033[K' ] ||
            fail "the progress line was not taken away at the end: $(od -c said.txt | tail -5)"
        echo "on a terminal: $progress progress lines, the last taken away"
    else
        [ ! -s said.txt ] || fail "$run: standard error holds $(od -c said.txt | head -5)"
        echo "$run: nothing on standard error"
    fi
done

# --- interrupted while the file is written: nothing is left, and the signal ends the render. Also
# SIGKILL, as the OOM killer or a crash would end it, which no handler sees: the file being written
# must have no name until it is complete. Written when the render holds two files open in the
# folder, the sound it made and the output.
mkdir interrupted
folder=$(pwd -P)/interrupted
open_in_folder() { find "/proc/$1/fd" -lname "$folder/*" 2>/dev/null | wc -l; }
for run in "INT long.flac" "TERM long.flac" "HUP long.flac" "KILL long.flac" "KILL long.mkv"; do
    read -r signal output <<<"$run"
    length=(--seconds 3600 --rate 192000)
    [ "${output##*.}" = mkv ] && length=(--seconds 600)
    # env gives SIGINT back its default, which a script's background jobs start without.
    env --default-signal=INT "$VELMORA_EXECUTABLE" render "$EXAMPLES" -q -o "interrupted/$output" "${length[@]}" &
    pid=$!
    for _ in $(seq 600); do
        [ "$(open_in_folder "$pid")" -ge 2 ] && break
        sleep 0.1
    done
    [ "$(open_in_folder "$pid")" -ge 2 ] || fail "SIG$signal: no $output was being written after a minute"
    kill "-$signal" "$pid"
    wait_for_exit "$pid" 60
    pid=""
    [ "$EXIT_CODE" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $EXIT_CODE"
    [ -z "$(ls -A interrupted)" ] || fail "SIG$signal while writing $output left $(ls -lA interrupted)"
    echo "SIG$signal while writing $output: exit status $EXIT_CODE, nothing left"
done
echo "PASS"
