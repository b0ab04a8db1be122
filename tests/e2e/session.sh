# Sourced by the end-to-end tests: a scratch folder with a copy of the
# program, a desktop of its own, a private sound server and a recording of
# everything that server plays.
#   e2e_begin PROGRAM [DESKTOP] [SERVER]
#                            sets E2E_DIR, E2E_APP, PULSE_SERVER or
#                            PIPEWIRE_RUNTIME_DIR, and DISPLAY or
#                            WAYLAND_DISPLAY; DESKTOP is
#       xvfb     a bare X server, no window manager (the default)
#       openbox  an X server with openbox managing its windows
#       weston   weston's headless backend; the program runs on Wayland
#                            and SERVER pulse (the default), pipewire, or
#                            pipewire-pulse (with its PulseAudio service)
#   e2e_record               starts recording to $E2E_DIR/monitor.raw
#   e2e_launch [ARGS]        starts the copy; E2E_PID, and on X11 E2E_WINDOW;
#                            on Wayland E2E_SHOWN_AFTER, the seconds until its
#                            first picture, and its protocol log in app.log
#   e2e_end_program          ends the program if it still runs: SIGTERM, and
#                            SIGKILL after CANTOREL_E2E_GRACE seconds (10),
#                            which fails the test
# Everything started here ends when the test's shell exits, by its EXIT trap
# or, should the shell be killed, by a watcher for each process.

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_PULSE=${CANTOREL_PRIVATE_PULSE:-$E2E_HERE/../support/private_pulse.sh}
E2E_PIPEWIRE=$E2E_HERE/../support/private_pipewire.sh
source "$E2E_HERE/../support/stop_with_owner.sh"
E2E_GRACE=${CANTOREL_E2E_GRACE:-10}
# IDs (see stop_with_owner.sh): every copy of the program started, the other
# processes started, and the watchers that end them if this shell is killed.
E2E_PROGRAMS=()
E2E_STARTED=()
E2E_WATCHERS=()
# Debian's interpreter: the test's modules come from Debian's packages.
PY=${CANTOREL_E2E_PYTHON:-/usr/bin/python3}
E2E_RATE=48000

e2e_skip() { echo "SKIP: $*"; exit 77; }
e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

e2e_require() {
    local tool tools=(parec pulseaudio pactl "$PY")
    case $E2E_DESKTOP in
        xvfb) tools+=(Xvfb xdotool) ;;
        openbox) tools+=(Xvfb xdotool openbox) ;;
        weston) tools+=(weston) ;;
        *) e2e_fail "no desktop called $E2E_DESKTOP" ;;
    esac
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    if [[ $E2E_DESKTOP == weston ]]; then
        [[ -n $(find /usr/lib -path '*libweston-*/headless-backend.so' -print -quit) ]] \
            || e2e_skip "weston's headless backend is not installed"
        [[ -n $(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit) ]] \
            || e2e_skip "qt6-wayland is not installed"
    fi
    "$PY" -c 'import numpy, Xlib' 2>/dev/null || e2e_skip "python3-numpy and python3-xlib are needed"
}

# Ends PID with the test, however the test ends.
e2e_guard() {
    local id
    id=$(process_id "$1") || return 0
    E2E_STARTED+=("$id")
    E2E_WATCHERS+=("$(stop_with_owner $$ 5 "$id")")
}

# Starts COMMAND as the program, its output in app.log.
e2e_spawn_program() {
    "$@" >"$E2E_DIR/app.log" 2>&1 &
    E2E_PID=$!
    E2E_APP_ID=$(process_id "$E2E_PID") || E2E_APP_ID=
    [[ -z $E2E_APP_ID ]] && return 0
    E2E_PROGRAMS+=("$E2E_APP_ID")
    E2E_WATCHERS+=("$(stop_with_owner $$ "$E2E_GRACE" "$E2E_APP_ID")")
}

e2e_forget_program() {
    local id left=()
    for id in "${E2E_PROGRAMS[@]}"; do
        [[ $id == "$1" ]] || left+=("$id")
    done
    E2E_PROGRAMS=("${left[@]}")
}

e2e_end_program() {
    local said status=0
    ((${#E2E_PROGRAMS[@]})) || return 0
    # The shell's own note that its job was killed would say it twice.
    {
        said=$(end_processes "$E2E_GRACE" "${E2E_PROGRAMS[@]}" 2>&1) || status=$?
        [[ -z ${E2E_PID:-} ]] || wait "$E2E_PID" || true
    } 2>/dev/null
    E2E_PROGRAMS=()
    E2E_PID=
    ((status == 0)) && return 0
    said=${said//guard: }
    if ((status == 3)); then
        echo "FAIL: the program did not end on SIGTERM: ${said//$'\n'/; }" >&2
    else
        echo "FAIL: the program could not be ended: $said" >&2
    fi
    return 1
}

e2e_cleanup() {
    local failed=
    e2e_end_program || failed=1
    ((${#E2E_STARTED[@]} == 0)) || end_processes 5 "${E2E_STARTED[@]}" || true
    [[ -n ${E2E_DIR:-} ]] && "$E2E_PULSE" stop "$E2E_DIR/pulse" 2>/dev/null || true
    [[ -n ${E2E_DIR:-} ]] && "$E2E_PIPEWIRE" stop "$E2E_DIR/pw" 2>/dev/null || true
    # Each has ended by itself once what it guards ended.
    ((${#E2E_WATCHERS[@]} == 0)) || end_processes 1 "${E2E_WATCHERS[@]}" || true
    if [[ -n ${E2E_DIR:-} && -z ${CANTOREL_E2E_KEEP:-} ]]; then
        rm -rf "$E2E_DIR"
    elif [[ -n ${E2E_DIR:-} ]]; then
        echo "kept $E2E_DIR"
    fi
    [[ -z $failed ]] || exit 1
}

# The scratch folder, and the trap that ends everything with the test.
e2e_scratch() {
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/cantorel-e2e.XXXXXX")
    trap e2e_cleanup EXIT
}

e2e_begin() {
    local program=${1:?program} server=${3:-pulse} tool run
    E2E_DESKTOP=${2:-xvfb}
    [[ -x $program ]] || e2e_fail "no program at $program"
    e2e_require
    if [[ $server != pulse ]]; then
        for tool in pipewire wireplumber pipewire-pulse pw-link; do
            command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
        done
    fi
    e2e_scratch
    mkdir -p "$E2E_DIR/app"
    cp "$program" "$E2E_DIR/app/cantorel"
    E2E_APP=$E2E_DIR/app/cantorel
    # The program's own run-time folder, not the invoking user's.
    export XDG_RUNTIME_DIR=$E2E_DIR/runtime HOME=$E2E_DIR/home
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    unset QT_QPA_PLATFORM SESSION_MANAGER DISPLAY WAYLAND_DISPLAY PIPEWIRE_REMOTE

    if [[ $E2E_DESKTOP == weston ]]; then
        e2e_start_weston
    else
        e2e_start_x
    fi

    case $server in
        pulse)
            PULSE_SERVER=$("$E2E_PULSE" start "$E2E_DIR/pulse" $$) || e2e_fail "no sound server"
            export PULSE_SERVER
            ;;
        pipewire)
            run=$("$E2E_PIPEWIRE" start "$E2E_DIR/pw" $$) || e2e_fail "no PipeWire"
            export PIPEWIRE_RUNTIME_DIR=$run
            ;;
        pipewire-pulse)
            run=$("$E2E_PIPEWIRE" start "$E2E_DIR/pw" $$ pulse) || e2e_fail "no PipeWire"
            export PIPEWIRE_RUNTIME_DIR=$run PULSE_SERVER=unix:$run/pulse/native
            ;;
        *) e2e_fail "no sound server called $server" ;;
    esac
}

e2e_start_x() {
    # The server picks a free display number and tells us through the pipe.
    local fifo=$E2E_DIR/display.fifo
    mkfifo "$fifo"
    Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp -noreset 7>"$fifo" >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB=$!
    e2e_guard "$E2E_XVFB"
    local number
    read -r -t 10 number <"$fifo" || e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
    export DISPLAY=:$number XDG_SESSION_TYPE=x11
    if [[ $E2E_DESKTOP == openbox ]]; then
        openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
        E2E_WM=$!
        e2e_guard "$E2E_WM"
        "$PY" "$E2E_HERE/x11.py" wait-wm 10 || e2e_fail "openbox did not start: $(cat "$E2E_DIR/openbox.log")"
    fi
}

e2e_start_weston() {
    # No X server at all, so nothing can fall back to XWayland.
    local socket=cantorel-e2e _
    weston --backend=headless-backend.so --socket=$socket --width=1024 --height=768 --idle-time=0 \
        >"$E2E_DIR/weston.log" 2>&1 &
    E2E_WESTON=$!
    e2e_guard "$E2E_WESTON"
    for _ in $(seq 200); do
        [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
        sleep 0.05
    done
    [[ -S $XDG_RUNTIME_DIR/$socket ]] || e2e_fail "weston did not start: $(cat "$E2E_DIR/weston.log")"
    export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
}

e2e_record() {
    : >"$E2E_DIR/monitor.raw"
    parec --raw --format=float32le --rate=$E2E_RATE --channels=1 --latency-msec=10 \
        -d cantorel_null.monitor >"$E2E_DIR/monitor.raw" 2>"$E2E_DIR/parec.log" &
    E2E_PAREC=$!
    e2e_guard "$E2E_PAREC"
    # Recording has begun once samples (silence included) arrive.
    local _
    for _ in $(seq 100); do
        [[ -s $E2E_DIR/monitor.raw ]] && return 0
        sleep 0.05
    done
    e2e_fail "parec records nothing: $(cat "$E2E_DIR/parec.log")"
}

e2e_launch() {
    export E2E_LAUNCHED
    E2E_LAUNCHED=$(date +%s.%N)
    if [[ $E2E_DESKTOP == weston ]]; then
        # The protocol log tells when the window is up and what it asked for.
        e2e_spawn_program env WAYLAND_DEBUG=client "$E2E_APP" "$@"
        E2E_SHOWN_AFTER=$("$PY" "$E2E_HERE/wayland.py" wait-shown "$E2E_DIR/app.log" 10) \
            || e2e_fail "no main window: $(grep -v '^\[' "$E2E_DIR/app.log")"
        return 0
    fi
    e2e_spawn_program "$E2E_APP" "$@"
    E2E_WINDOW=$("$PY" "$E2E_HERE/x11.py" wait-windows 1 10) \
        || e2e_fail "no main window: $(cat "$E2E_DIR/app.log")"
    # Without a window manager the keyboard goes where we put the focus.
    xdotool windowfocus --sync "$E2E_WINDOW"
}

# Waits up to TIMEOUT seconds for the program to end; sets E2E_STATUS.
e2e_wait_exit() {
    local timeout=${1:-10} _
    for _ in $(seq $((timeout * 20))); do
        if [[ -z $E2E_APP_ID || $(process_id "$E2E_PID") != "$E2E_APP_ID" ]]; then
            E2E_STATUS=0
            wait "$E2E_PID" || E2E_STATUS=$?
            E2E_PID=
            e2e_forget_program "$E2E_APP_ID"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
