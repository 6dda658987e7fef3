#!/usr/bin/env bash
# What a drop's text/uri-list may hold, sent over XDND to the real window. The forms of a local
# file URI (file:///, file://localhost/, file:/) load the folder, and so does a list whose first
# line is a comment; a URI with a NUL or a broken escape in it, and a folder that is gone by the
# time of the drop, load nothing (in particular not the folder above it) and say why on standard
# error. Each drop that must load nothing is followed by one that loads, so that the program has
# surely handled it when the loads are counted.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_XDND_DROP
use_scratch_folder
start_recording_device
data="$work/data"
cp -r "$EXAMPLES" "$data"
cp "$data/conf1_min.dat" "$work/conf1_min.dat" # the folder above the data holds data too

loads() { grep -c '^file 14 peak number 0 ' "$work/out.txt" || true; }

start_velmora

drop_list() # uri list
{
    drop_on view "$1" || fail "the drop of '$1' was not taken"
}

expect_loads() # count what
{
    for _ in $(seq 100); do
        [ "$(loads)" -ge "$1" ] && break
        sleep 0.1
    done
    [ "$(loads)" -eq "$1" ] || { cat "$work/err.txt"; fail "$2: $(loads) loads, not $1"; }
}

# name|uri list, its line ends written \r\n|what standard error says (empty: the folder loads)
cases=(
    "file:///|file://$data/conf3_med.dat\r\n|"
    "file://localhost/|file://localhost$data\r\n|"
    "file:/|file:$data/conf2_max.dat\r\n|"
    "a comment first|# dropped by a test\r\nfile://$data\r\n|"
    "a NUL in the path|file://$data%00/conf1_min.dat\r\n|^Velmora: the drop loads nothing: \"file://$data%00/conf1_min.dat\" holds a NUL, which no path can$"
    "a broken escape|file://$data/conf1_min.dat%zz\r\n|^Velmora: the drop loads nothing: \"file://$data/conf1_min.dat%zz\" holds a broken escape$"
    "a folder that is gone|file://$work/gone\r\n|^Velmora: the drop loads nothing: $work/gone is gone$"
    "another machine's file|file://elsewhere$data\r\n|^Velmora: the drop loads nothing: \"file://elsewhere$data\" names a file on another machine$"
)

expected=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name list said <<<"$entry"
    printf -v list '%b' "$list"
    echo "-- $name"
    drop_list "$list"
    if [ -z "$said" ]; then
        expected=$((expected + 1))
        expect_loads "$expected" "$name"
    else
        drop_list "$data/"
        expected=$((expected + 1))
        expect_loads "$expected" "$name, then a folder that loads"
        grep -q -- "$said" "$work/err.txt" || { cat "$work/err.txt"; fail "$name: standard error does not say why nothing loaded"; }
    fi
done

close_and_expect_clean_exit "$window"
# The settings remember the data folder, never the folder above it.
grep -q "$data" "$HOME/.config/velmora/Velmora.settings" || fail "the dropped folder is not remembered"
grep -q "\"$work\"" "$HOME/.config/velmora/Velmora.settings" && fail "the folder above was remembered"
echo "PASS"
