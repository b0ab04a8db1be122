# Sourced by the tests of the window's bounds, after session.sh and
# e2e_begin: the program's settings file and what the desktop shows.
#   bounds_saved    the [Position] entries the file holds now
#   bounds_shown    the window's bounds once they have settled
#   bounds_close    asks the program to close and waits until it has, with success
BOUNDS_INI=$E2E_DIR/app/cantorel.ini

bounds_saved() { "$PY" - "$BOUNDS_INI" <<'PYEOF'
import configparser, sys
c = configparser.ConfigParser()
c.read(sys.argv[1])
print(*(c["Position"].get(k, "-") for k in ("Left", "Top", "Width", "Height")))
PYEOF
}

# What the desktop shows once the window has settled: on X11 the outer
# bounds with the window manager's frame, in device pixels; on Wayland the
# size the window gave the compositor, decorations included.
bounds_shown() {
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

bounds_close() {
    if [[ $E2E_DESKTOP == weston ]]; then
        kill -TERM "$E2E_PID"
    else
        "$PY" "$E2E_HERE/x11.py" close-request "$E2E_WINDOW"
    fi
    e2e_wait_exit 10 || e2e_fail "the program did not end"
    [[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS"
}
