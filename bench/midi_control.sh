#!/usr/bin/env bash
# What a MIDI controller costs the real program, and how soon its move is heard, with Velmora
# playing on a JACK server of the bench's own (the dummy driver, 48 kHz, 1024-frame periods) and
# controller 7 bound to master:
# - latency: the controller sent from 0 to 127 at a cycle's start, until Velmora:out_1 sounds, 20
#   times at every place of the engine's 1024-frame buffers (171 ms at 5996 Hz): a move is taken at
#   the engine's next buffer, then the resampler's 20 ms;
# - the message thread's cost of a flood: 1,000 messages a second for 10 s on that controller, the
#   process's and the main thread's CPU time against 10 s of playing without them.
#
#   bash bench/midi_control.sh [VELMORA [JACK_CLIENT]]
#
# VELMORA defaults to build/velmora, JACK_CLIENT to the tests' build/tests/tools/velmora_jack_client.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${VELMORA_ISOLATED:-}" ] || exec tests/isolated.sh bash "$PWD/bench/midi_control.sh" "$@"

source tests/program/lib.sh
VELMORA=$(realpath "${1:-build/velmora}") # the program that lib.sh's start_velmora starts
client=$(realpath "${2:-build/tests/tools/velmora_jack_client}")
examples=$PWD/examples/cmb-tt
use_scratch_folder
start_jack_server 48000

write_settings "outputDevice=JACK: $JACK_DEFAULT_SERVER server" "midiBindings=master=cc:1:7"
start_velmora "$examples"
wait_for_output "$work/out.txt" "^file 14 " || fail "no analysis lines"
click_play
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qx 'Velmora:out_1' && break; sleep 0.1; done

echo "From controller 7 at 127 to the sound on Velmora:out_1, ms:"
"$client" latency Velmora:midi_in Velmora:out_1 20 >"$work/latency.txt" || { cat "$work/latency.txt"; fail "the latency was not measured"; }
tail -1 "$work/latency.txt"

ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)
measure() # label command...
{
    local label=$1 all main
    shift
    all=$(ticks /proc/"$pid"/stat)
    main=$(ticks /proc/"$pid"/task/"$pid"/stat)
    "$@"
    all=$(($(ticks /proc/"$pid"/stat) - all))
    main=$(($(ticks /proc/"$pid"/task/"$pid"/stat) - main))
    awk -v a="$all" -v m="$main" -v hz="$hz" -v l="$label" \
        'BEGIN { printf "%-36s %5.2f %% of a core, the message thread %5.2f %%\n", l ":", 10 * a / hz, 10 * m / hz }'
}
measure "playing, 10 s" sleep 10
measure "playing, 1,000 messages a second" "$client" sweep Velmora:midi_in 10 1000 b0 7
close_and_expect_clean_exit "$window"
stop_jack_server
