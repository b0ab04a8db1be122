#!/usr/bin/env bash
# The window keeps its place and size across restarts: after ACTION the
# program is closed, then started and closed again RESTARTS times; each
# start shows the window as the last close left it, to the pixel, and each
# close writes the same bounds. On Wayland only the size is the client's.
#   window_bounds.sh PROGRAM DESKTOP ACTION RESTARTS
#   ACTION: none | move-resize | maximise
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}" "${2:?desktop}"
action=${3:?action} restarts=${4:?restarts}
source "$E2E_HERE/bounds.sh"

# Odd figures, so that a scale factor of 1.5 cannot round them away.
printf '[Position]\nLeft=41\nTop=33\nWidth=501\nHeight=349\n[Options]\nPlayTunes=0\n' >"$BOUNDS_INI"

e2e_launch
before=$(bounds_shown)
case $action in
    none) ;;
    move-resize)
        # Each waits until the window manager has done it.
        xdotool windowsize --sync "$E2E_WINDOW" 433 377
        xdotool windowmove --sync "$E2E_WINDOW" 97 71
        before=$(bounds_shown) ;;
    maximise)
        "$PY" "$E2E_HERE/x11.py" maximize "$E2E_WINDOW"
        [[ $(bounds_shown) != "$before" ]] || e2e_fail "the window manager did not maximise the window"
        ;;
    *) e2e_fail "no action called $action" ;;
esac
bounds_close
saved=$(bounds_saved)
echo "after $action: shown $before, saved $saved"

for run in $(seq "$restarts"); do
    e2e_launch
    now=$(bounds_shown)
    bounds_close
    written=$(bounds_saved)
    echo "restart $run: shown $now, saved $written"
    [[ $now == "$before" ]] || e2e_fail "restart $run shows $now, the close before it left $before"
    [[ $written == "$saved" ]] || e2e_fail "restart $run saved $written, the close before it $saved"
done
echo "PASS"
