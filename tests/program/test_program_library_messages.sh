#!/usr/bin/env bash
# Standard error carries Velmora's own lines only: what ALSA and JACK print for themselves (no
# JACK server, devices that cannot be opened) stays off it, with a working recording device and
# without any device, unless VELMORA_AUDIO_DEBUG=1 asks for the libraries' lines. Standard output
# is the same either way.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA
use_scratch_folder

start_recording_device
recorder_configuration=$ALSA_CONFIG_PATH
# A default device that leads to a PCM ALSA has never heard of: ALSA complains each time
# PortAudio opens it, and PortAudio's JACK probe complains that no JACK server runs.
printf 'pcm.!default { type plug slave.pcm "nowhere" }\n' >"$work/unknown.conf"

# name|ALSA configuration|VELMORA_AUDIO_DEBUG|whether Play records sound
cases=(
    "the recording device|$recorder_configuration||plays"
    "a default that leads nowhere|$work/unknown.conf||silent"
    "a default that leads nowhere, debugging|$work/unknown.conf|1|silent"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name configuration debug sound <<<"$entry"
    echo "-- $name"
    export ALSA_CONFIG_PATH=$configuration VELMORA_AUDIO_DEBUG=$debug
    rm -f "$work/capture.raw"

    start_velmora
    click_play
    if [ "$sound" = plays ]; then
        for _ in $(seq 100); do
            [ "$(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0)" -gt 0 ] && break
            sleep 0.1
        done
        [ -s "$work/capture.raw" ] || fail "$name: Play recorded nothing"
    else
        wait_for_output "$work/err.txt" "^Velmora: no audio output device, so Play does nothing$" ||
            { cat "$work/err.txt"; fail "$name: Play did not say why it does nothing"; }
    fi
    click_stop
    close_and_expect_clean_exit "$window"

    [ "$(cat "$work/out.txt")" = "Outputting on 2 channels" ] ||
        { cat "$work/out.txt"; fail "$name: standard output is not just the set-up line"; }

    if [ -z "$debug" ]; then
        if grep -v '^Velmora: ' "$work/err.txt" >"$work/foreign.txt"; then
            cat "$work/foreign.txt"
            fail "$name: standard error carries lines that are not Velmora's"
        fi
        grep -q -E 'ALSA lib|jack|Jack' "$work/err.txt" && fail "$name: a library's line got through"
    else
        grep -q '^ALSA lib ' "$work/err.txt" || { cat "$work/err.txt"; fail "$name: ALSA's lines were not shown"; }
        grep -q -i 'jack' "$work/err.txt" || { cat "$work/err.txt"; fail "$name: JACK's lines were not shown"; }
    fi
    grep -q '^Velmora: ' "$work/err.txt" || [ "$sound" = plays ] ||
        fail "$name: Velmora's own line about the missing device is gone"
    echo "$name: $(wc -l <"$work/err.txt") lines on standard error"
done

stop_recording_device
echo "PASS"
