#!/usr/bin/env bash
# The command line as scripts meet it: help and version; renders in each format, at another rate
# and quietly; and every mistake, each one line on standard error and exit status 2, with no file
# left under the output's name. Needs neither a display nor a sound device.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA_EXECUTABLE EXAMPLES AUDIO_FILE_SAMPLES
use_scratch_folder
cd "$work"
unset DISPLAY

# run_velmora leaves the program's output in out.txt and err.txt here.

# --- what works
run_velmora --version
[ "$CODE" -eq 0 ] && [ "$(cat out.txt)" = "Velmora 1.0" ] || fail "--version: $CODE, $(cat out.txt err.txt)"
# The help wins over any mistake, wherever it stands but as an option's value.
for help in --help "render --help" "render -h --blend" "render nowhere --gain 2 --loud --help"; do
    # shellcheck disable=SC2086
    run_velmora $help
    [ "$CODE" -eq 0 ] && grep -q '^Usage: velmora' out.txt && [ ! -s err.txt ] || fail "$help: $CODE, $(cat err.txt)"
done
grep -q -- '--peak-width F' out.txt || fail "render --help does not list --peak-width"
grep -q '^  -- ' out.txt || fail "render --help does not say what \"--\" does"
run_velmora --help
grep -q '^  -- ' out.txt || fail "--help does not say what \"--\" does"

# Each format by its name or the file's extension: "file|options|what libsndfile finds".
while IFS='|' read -r file options info; do
    # shellcheck disable=SC2086
    run_velmora render "$EXAMPLES" -o "$file" $options --loops 2 --quiet
    [ "$CODE" -eq 0 ] && [ ! -s out.txt ] && [ ! -s err.txt ] || fail "render to $file: $CODE, $(cat out.txt err.txt)"
    got=$("$AUDIO_FILE_SAMPLES" "$file" samples.raw) || fail "libsndfile cannot read $file"
    [ "$got" = "$info" ] || fail "$file is \"$got\", not \"$info\""
    echo "$file $options: $got"
done <<'CASES'
plain.wav||5996 2 35976 wav float
named.flac||5996 2 35976 flac pcm24
given.audio|--format=flac16|5996 2 35976 flac pcm16
w16.wav|--format wav16|5996 2 35976 wav pcm16
w24.wav|--format wav24|5996 2 35976 wav pcm24
r44.wav|--rate 44100|44100 2 264600 wav float
r48.flac|--rate=48000|48000 2 288000 flac pcm24
CASES

# A number too small for a double is still a number, and a name as long as a folder takes (the
# temporary file's does not grow with it) is written.
long=$(head -c 251 /dev/zero | tr '\0' n).wav
run_velmora render "$EXAMPLES" -o "$long" --blend 1e-320 --quiet
[ "$CODE" -eq 0 ] && [ -f "$long" ] && [ ! -s err.txt ] || fail "--blend 1e-320 into a 255-byte name: $CODE, $(cat err.txt)"
echo "--blend 1e-320 into a 255-byte name: written"

# The window's word for the loudness and the older one name the same move.
run_velmora render "$EXAMPLES" -o master.wav --master 0.3 --quiet
run_velmora render "$EXAMPLES" -o gain.wav --gain 0.3 --quiet
run_velmora render "$EXAMPLES" -o untouched.wav --quiet
cmp -s master.wav gain.wav && ! cmp -s master.wav untouched.wav || fail "--master 0.3 is not what --gain 0.3 writes"
echo "--master 0.3: the same file as --gain 0.3"

# After "--" a word is the folder, even one named like an option.
ln -s "$EXAMPLES" ./-x
run_velmora render -o dashed.wav --quiet -- -x
[ "$CODE" -eq 0 ] && [ ! -s err.txt ] && cmp -s dashed.wav untouched.wav || fail "render -- -x: $CODE, $(cat err.txt)"
echo "render -o dashed.wav -- -x: the folder -x rendered"

# Without --quiet the analysis lines come out, exactly as the window prints them after a load.
run_velmora render "$EXAMPLES" -o loud.wav
[ "$CODE" -eq 0 ] && [ "$(grep -c ' peak number ' out.txt)" -gt 15 ] && grep -q '^file 14 min number' out.txt ||
    fail "no analysis lines from a render"

# --- mistakes: "expected line on standard error|arguments"; no out.wav, out.mp4 or out.mkv is left.
mkdir empty a-folder
printf '0 blend 1\n\n1 loudness 3\n' >bad-score.txt
printf '0 gain 1\n2e15 gain 0\n' >far.txt
printf '0 blend 1\n1 gain\0 0.2\n2 gain 0.1\n' >nul.txt
awk 'BEGIN { printf "0 gain "; for (n = 0; n < 100000; n++) printf "7777777777"; print "" }' >token.txt
mkfifo fifo
printf 'old' >read-only.wav
chmod 444 read-only.wav
while IFS='|' read -r expected arguments; do
    rm -f out.wav out.mp4 out.mkv
    # shellcheck disable=SC2086
    eval "run_velmora $arguments"
    what="velmora $arguments"
    [ "$CODE" -eq 2 ] || fail "$what: exit status $CODE, not 2"
    [ "$(wc -l <err.txt)" -eq 1 ] || { cat err.txt; fail "$what: not one line on standard error"; }
    [ "$(cat err.txt)" = "$expected" ] || fail "$what: said \"$(cat err.txt)\", not \"$expected\""
    for left in out.wav out.mp4 out.mkv; do [ ! -e "$left" ] || fail "$what: left $left"; done
done <<CASES
velmora render: no data folder given (see velmora render --help)|render -o out.wav
velmora render: no data folder "nowhere"|render nowhere -o out.wav
velmora render: "empty" holds none of the data files conf1_min.dat ... conf5_max.dat|render empty -o out.wav
velmora render: one data folder, not 2: "more" is one too many|render "$EXAMPLES" more -o out.wav
velmora render: no output file: give -o OUT|render "$EXAMPLES"
velmora render: --gain must be a number from 0 to 1|render "$EXAMPLES" -o out.wav --gain 1.5
velmora render: --master must be a number from 0 to 1|render "$EXAMPLES" -o out.wav --master -0.5
velmora render: --gain: "loud" is not a number|render "$EXAMPLES" -o out.wav --gain loud
velmora render: --gain: "1e999" is not a number|render "$EXAMPLES" -o out.wav --gain 1e999
velmora render: --blend needs a value|render "$EXAMPLES" -o out.wav --blend
velmora render: --blend must be a number from 0 to 2|render "$EXAMPLES" -o out.wav --blend -1
velmora render: --gain must be a number from 0 to 1|render "$EXAMPLES" -o out.wav --gain 2 --loud
velmora render: --band needs a value|render "$EXAMPLES" -o out.wav --band 100
velmora render: --band the lower value must not be above the upper one|render "$EXAMPLES" -o out.wav --band 2000 100
velmora render: --band must be a whole number from 40 to 2999|render "$EXAMPLES" -o out.wav --band 10 100
velmora render: --file-number must be a whole number from 1 to 5|render "$EXAMPLES" -o out.wav --file-number 6
velmora render: --peak-width must be a number from 0.01 to 1|render "$EXAMPLES" -o out.wav --peak-width 0
velmora render: --seconds must be above 0 and at most 356400|render "$EXAMPLES" -o out.wav --seconds 0
velmora render: --loops must be a whole number from 1 to 118800|render "$EXAMPLES" -o out.wav --loops 1.5
velmora render: give --seconds or --loops, not both|render "$EXAMPLES" -o out.wav --seconds 1 --loops 1
velmora render: --rate must be 5996 (the native rate) or a whole number from 8000 to 192000|render "$EXAMPLES" -o out.wav --rate 1000
velmora render: --format: "mp3" is none of wav16, wav24, wav32f, flac, flac16, mp4, mkv|render "$EXAMPLES" -o out.wav --format mp3
velmora render: cannot tell the format of "out.mp3" from its extension ".mp3": name it .wav, .flac, .mp4 or .mkv, or give --format|render "$EXAMPLES" -o out.mp3
velmora render: --size: "1280x721" is not WIDTHxHEIGHT, even numbers, 320 to 3840 wide and 180 to 2160 high|render "$EXAMPLES" -o out.mp4 --size 1280x721
velmora render: --size: "7680x4320" is not WIDTHxHEIGHT, even numbers, 320 to 3840 wide and 180 to 2160 high|render "$EXAMPLES" -o out.mkv --size 7680x4320
velmora render: --size: "big" is not WIDTHxHEIGHT, even numbers, 320 to 3840 wide and 180 to 2160 high|render "$EXAMPLES" -o out.mp4 --size big
velmora render: --fps must be a whole number from 1 to 120|render "$EXAMPLES" -o out.mp4 --fps 0
velmora render: --fps must be a whole number from 1 to 120|render "$EXAMPLES" -o out.mp4 --fps 29.97
velmora render: --size is for a video: name the output .mp4 or .mkv, or give --format mp4 or mkv|render "$EXAMPLES" -o out.wav --size 640x360
velmora render: --rate: a video's sound is always 48000 Hz|render "$EXAMPLES" -o out.mp4 --rate 44100
velmora render: cannot write "fifo": a video cannot be written as a stream (a pipe, a device or standard output): name a file|render "$EXAMPLES" -o fifo --format mp4
velmora render: unknown option "--loud" (see velmora render --help)|render "$EXAMPLES" -o out.wav --loud
velmora render: unknown option "--loud" (see velmora render --help)|render "$EXAMPLES" --loud=3 -o out.wav --gain 2
velmora render: cannot read the score "missing.txt": there is no such file|render "$EXAMPLES" -o out.wav --score missing.txt
velmora render: cannot read the score "": there is no such file|render "$EXAMPLES" -o out.wav --score ''
velmora render: cannot read the score "": there is no such file|render "$EXAMPLES" -o out.wav --score= --quiet
velmora render: cannot read the score "a-folder": it is a folder|render "$EXAMPLES" -o out.wav --score a-folder
velmora render: score "far.txt" line 2: the time "2e15" is past the longest render, 356400 seconds|render "$EXAMPLES" -o out.wav --score far.txt
velmora render: score "nul.txt" line 2: it holds a NUL byte, which no text has|render "$EXAMPLES" -o out.wav --score nul.txt
velmora render: score "/dev/zero" line 1: it holds a NUL byte, which no text has|render "$EXAMPLES" -o out.wav --score /dev/zero
velmora render: score "token.txt" line 1: "77777777777777777777777777777777..." is not a number|render "$EXAMPLES" -o out.wav --score token.txt
velmora render: -o needs a value, not the option "--help" (a file of that name is ./--help)|render "$EXAMPLES" -o --help
velmora render: cannot write "fifo": FLAC cannot be written as a stream (WAV can)|render "$EXAMPLES" -o fifo --format flac
velmora render: cannot write "read-only.wav": it is read-only|render "$EXAMPLES" -o read-only.wav
velmora render: score "bad-score.txt" line 3: unknown control "loudness" (gain, blend, file-number, band, band-low, band-high, peak-width)|render "$EXAMPLES" -o out.wav --score bad-score.txt
velmora render: cannot write "no/out.wav": its folder does not exist|render "$EXAMPLES" -o no/out.wav
velmora render: cannot write "a-folder": it is a folder|render "$EXAMPLES" -o a-folder
velmora: unknown option "--loud" (see velmora --help)|--loud
velmora: no data folder "nowhere"|nowhere
velmora: no data folder ""|""
velmora render: no data folder ""|render "" -o out.wav
velmora: one data folder, not 2 (see velmora --help)|"$EXAMPLES" "$EXAMPLES"
velmora: no data folder "-y"|-- -y
velmora: no data folder "--help"|-- --help
velmora: one data folder, not 2 (see velmora --help)|-- -x --version
velmora render: one data folder, not 3: "-o" is one too many (after "--" every word is a folder: give the options before it)|render -- -x -o out.wav
velmora render: no data folder "--help"|render -o out.wav -- --help
velmora render: no data folder given (see velmora render --help)|render -o out.wav --
CASES
echo "every mistake: one line, exit status 2, no file"

# A full file system: the render fails cleanly, and neither the file nor a temporary one is left.
# In 64 KiB the sound kept while it is made (288 KiB) finds no room already; in 400 KiB it does,
# and the file (576 KiB) does not.
if unshare -m true 2>/dev/null; then
    mkdir full
    for case in 64k:out.wav 64k:out.flac 64k:out.mp4 64k:out.mkv 400k:out.wav; do
        size=${case%%:*} name=${case#*:}
        CODE=0
        unshare -m bash -c 'mount -t tmpfs -o size=$3 tmpfs full && "$0" render "$1" -o "full/$2" --loops 4 -q; code=$?; ls -A full >left.txt; exit $code' \
            "$VELMORA_EXECUTABLE" "$EXAMPLES" "$name" "$size" >out.txt 2>err.txt || CODE=$?
        [ "$CODE" -eq 2 ] || { cat err.txt; fail "a render into a full file system: exit status $CODE"; }
        [ "$(cat err.txt)" = "velmora render: cannot write \"full/$name\": the disk is full" ] ||
            { cat err.txt; fail "no clear line for a full disk"; }
        [ ! -s left.txt ] || fail "a full disk kept $(cat left.txt)"
        echo "full file system of $size: $(cat err.txt)"
    done
else
    echo "SKIPPED: the full file system (no mount namespace here)"
fi
# Without a display the window cannot open: one line on standard error and exit status 1, however
# the program was asked to start, and nothing else said. (Without DISPLAY, JUCE tries ":0", which
# a test's Xvfb beside this one may hold: a display that cannot be there is named instead.)
for words in "" "$EXAMPLES" "-- $EXAMPLES"; do
    # shellcheck disable=SC2086
    DISPLAY=:1023 run_velmora $words
    [ "$CODE" -eq 1 ] && [ ! -s out.txt ] && [ "$(wc -l <err.txt)" -eq 1 ] &&
        grep -q '^velmora: no display to open the window on (DISPLAY ":1023" cannot be opened)$' err.txt ||
        fail "velmora $words without a display: $CODE, $(cat out.txt err.txt)"
done
echo "no display: one line, exit status 1"

echo "PASS"
