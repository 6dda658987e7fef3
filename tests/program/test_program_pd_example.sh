#!/usr/bin/env bash
# The Pure Data example in docs/osc.md really steers the running program.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
uses_tools VELMORA PD_EXAMPLE_PATCH
use_scratch_folder
export HOME=$work

"$VELMORA" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_window '^Velmora$') || fail "no Velmora window"

# The patch sends once when it opens and then keeps running, as a patch in use would.
timeout 5 pd -nogui -noaudio -nomidi -stderr -open "$PD_EXAMPLE_PATCH" >"$work/pd.txt" 2>&1 || true

wait_for_output "$work/out.txt" '^omegaVac <- f:3.700000 $' 50 || { cat "$work/out.txt" "$work/pd.txt"; fail "the patch's message was not echoed"; }

close_and_expect_clean_exit "$window"
echo "PASS"
