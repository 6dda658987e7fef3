#!/usr/bin/env bash
# The tests' recording device, one definition for the audio tests (tests/AudioCapture.cpp) and the
# program tests (tests/program/lib.sh): an ALSA default device that writes every frame it is given
# to FOLDER/capture.raw, in front of a private PulseAudio server whose null sink, at 5996 frames a
# second in 2 float channels, paces it in real time.
#
#   recording_device.sh environment FOLDER   writes the configuration into FOLDER and prints the
#                                            environment that sends a process's sound there, a
#                                            line each: "set NAME VALUE" or "unset NAME"
#   recording_device.sh serve FOLDER         becomes the server (run it in the background with
#                                            that environment applied; its log is FOLDER/pulse.log)
set -euo pipefail
command=$1
folder=$2

case $command in
environment)
    mkdir -p "$folder/home" "$folder/run"
    chmod 700 "$folder/run"
    cat >"$folder/asound.conf" <<CONF
pcm.!default {
    type file
    file "$folder/capture.raw"
    format "raw"
    slave.pcm { type pulse }
}
CONF
    cat >"$folder/null.pa" <<CONF
load-module module-native-protocol-unix
load-module module-null-sink sink_name=cap format=float32le rate=5996 channels=2 channel_map=front-left,front-right
set-default-sink cap
CONF
    : >"$folder/client.conf"
    # PulseAudio and its clients meet in a private runtime folder, and libpulse never has to invent
    # one (which would draw from rand()). ALSA reads a standalone configuration: no system hooks.
    # On a desktop the stream must still reach this server and its sink alone: a sound server's
    # address in the environment, on the X display or in client.conf would take it elsewhere (to
    # the speakers, at the card's rate), and a sink or runtime folder named for the desktop's
    # server would fail here. JACK keeps to a server that does not run, as on a bare machine.
    cat <<ENV
set HOME $folder/home
set XDG_RUNTIME_DIR $folder/run
set ALSA_CONFIG_PATH $folder/asound.conf
set JACK_NO_START_SERVER 1
set JACK_DEFAULT_SERVER velmora-tests-no-jack
set PULSE_SERVER unix:$folder/run/pulse/native
set PULSE_CLIENTCONFIG $folder/client.conf
unset PULSE_SINK
unset PULSE_RUNTIME_PATH
unset PULSE_STATE_PATH
unset PIPEWIRE_REMOTE
ENV
    ;;
serve)
    # Off any session bus, where a desktop's PulseAudio holds the name this one would give up for.
    DBUS_SESSION_BUS_ADDRESS=unix:path=$folder/no-session-bus exec pulseaudio -n -F "$folder/null.pa" \
        --daemonize=no --exit-idle-time=-1 --use-pid-file=no >>"$folder/pulse.log" 2>&1
    ;;
*)
    echo "usage: recording_device.sh environment|serve FOLDER" >&2
    exit 2
    ;;
esac
