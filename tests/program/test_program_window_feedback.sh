#!/usr/bin/env bash
# What the window was asked for and could not do shows in the window, not only on standard error
# (which a desktop user never sees): the window's title says it, and a screen reader speaks it from
# there. Each case does one thing that fails, expects the title to say why, and expects standard
# error to say it still. A request that then succeeds clears the title again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA EXAMPLES VELMORA_XDND_DROP
use_scratch_folder
start_recording_device # HOME is $work/home
data="$work/data"
cp -r "$EXAMPLES" "$data"
mkdir "$work/empty"
cp -r "$data" "$work/partial"
rm "$work/partial/conf3_med.dat"

expect_title() # what title-regex
{
    wait_for_window "$2" >/dev/null ||
        { cat "$work/err.txt"; fail "$1: the title is '$(xdotool getwindowname "$window")', not /$2/"; }
}

expect_on_standard_error() # what regex: waits for a line of it
{
    wait_for_output "$work/err.txt" "$2" || { cat "$work/err.txt"; fail "$1: standard error does not say /$2/"; }
}

music=$HOME/Music
# name|what stands in the way (made in the home folder)|the title after Ctrl+R|standard error
recording_cases=(
    "~/Music a file|touch '$music'|^Velmora - cannot record: $music is not a folder\$|^Velmora: cannot record to $music/Velmora/velmora-[0-9-]*\.wav: $music is not a folder\$"
    "~/Music/Velmora a file|mkdir '$music'; touch '$music/Velmora'|^Velmora - cannot record: $music/Velmora is not a folder\$|^Velmora: cannot record to $music/Velmora/velmora-[0-9-]*\.wav: $music/Velmora is not a folder\$"
)

for entry in "${recording_cases[@]}"; do
    IFS='|' read -r name setup title error <<<"$entry"
    echo "-- a recording that cannot start: $name"
    rm -rf "$music"
    eval "$setup"
    start_velmora
    press_in_window ctrl+r
    expect_title "$name" "$title"
    expect_on_standard_error "$name" "$error"
    echo "   the way cleared, Ctrl+R again"
    rm -rf "$music"
    press_in_window ctrl+r
    expect_title "$name, then cleared" '^Velmora - recording to velmora-[0-9-]*\.wav$'
    press_in_window ctrl+r
    expect_title "$name, then stopped" '^Velmora$'
    close_and_expect_clean_exit "$window"
done

# name|the folder loaded (on the command line or dropped)|the title after it (an extended regex, as
# xdotool takes it)|standard error (a basic one, as grep takes it)
load_cases=(
    "a folder without the data files|$work/empty|^Velmora - could not load any of the 15 data files \(conf1_min\.dat: missing, and 14 more\); their spectra are unchanged\$|^Velmora: could not read $work/empty/conf5_max\.dat (missing)"
    "a folder with one file missing|$work/partial|^Velmora - could not load conf3_med\.dat: missing; its spectrum is unchanged\$|^Velmora: could not read $work/partial/conf3_med\.dat (missing)"
)

for entry in "${load_cases[@]}"; do
    IFS='|' read -r name folder title error <<<"$entry"
    echo "-- a load that finds nothing to read: $name, named on the command line"
    start_velmora "$folder"
    expect_title "$name" "$title"
    expect_on_standard_error "$name" "$error"
    echo "   a good folder dropped clears it"
    drop_on view "$data" || fail "the drop was not taken"
    expect_title "$name, then a good drop" '^Velmora$'
    close_and_expect_clean_exit "$window"

    echo "-- the same folder dropped"
    start_velmora
    drop_on view "$folder" || fail "the drop was not taken"
    expect_title "$name, dropped" "$title"
    close_and_expect_clean_exit "$window"
done

echo "-- a drop that loads nothing: a folder that is gone"
start_velmora
drop_on view "file://$work/gone"$'\r\n' || fail "the drop was not taken"
expect_title "a gone folder dropped" "^Velmora - the drop loads nothing: $work/gone is gone\$"
expect_on_standard_error "a gone folder dropped" "^Velmora: the drop loads nothing: $work/gone is gone\$"
close_and_expect_clean_exit "$window"
echo "PASS"
