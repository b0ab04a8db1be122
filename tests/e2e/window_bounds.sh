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
ini=$E2E_DIR/app/cantorel.ini

# Odd figures, so that a scale factor of 1.5 cannot round them away.
printf '[Position]\nLeft=41\nTop=33\nWidth=501\nHeight=349\n[Options]\nPlayTunes=0\n' >"$ini"

position() { "$PY" - "$ini" <<'PYEOF'
import configparser, sys
c = configparser.ConfigParser()
c.read(sys.argv[1])
print(*(c["Position"][k] for k in ("Left", "Top", "Width", "Height")))
PYEOF
}

# What the desktop shows once the window has settled: on X11 the outer
# bounds with the window manager's frame, in device pixels; on Wayland the
# size the window gave the compositor, decorations included.
shown() {
    if [[ $E2E_DESKTOP == weston ]]; then
        sleep 0.3
        "$PY" "$E2E_HERE/wayland.py" window "$E2E_DIR/app.log" | cut -d' ' -f2-
        return
    fi
    local last= now _
    for _ in $(seq 30); do
        sleep 0.15
        now=$("$PY" "$E2E_HERE/x11.py" outer "$E2E_WINDOW")
        [[ $now == "$last" ]] && break
        last=$now
    done
    echo "$now"
}

close() {
    if [[ $E2E_DESKTOP == weston ]]; then
        kill -TERM "$E2E_PID"
    else
        "$PY" "$E2E_HERE/x11.py" close-request "$E2E_WINDOW"
    fi
    e2e_wait_exit 10 || e2e_fail "the program did not end"
    [[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS"
}

e2e_launch
before=$(shown)
case $action in
    none) ;;
    move-resize)
        # Each waits until the window manager has done it.
        xdotool windowsize --sync "$E2E_WINDOW" 433 377
        xdotool windowmove --sync "$E2E_WINDOW" 97 71
        before=$(shown) ;;
    maximise)
        "$PY" "$E2E_HERE/x11.py" maximize "$E2E_WINDOW"
        [[ $(shown) != "$before" ]] || e2e_fail "the window manager did not maximise the window"
        ;;
    *) e2e_fail "no action called $action" ;;
esac
close
saved=$(position)
echo "after $action: shown $before, saved $saved"

for run in $(seq "$restarts"); do
    e2e_launch
    now=$(shown)
    close
    written=$(position)
    echo "restart $run: shown $now, saved $written"
    [[ $now == "$before" ]] || e2e_fail "restart $run shows $now, the close before it left $before"
    [[ $written == "$saved" ]] || e2e_fail "restart $run saved $written, the close before it $saved"
done
echo "PASS"
