#!/usr/bin/env bash
# A private PulseAudio with one null sink, for tests and benchmarks.
#   private_pulse.sh start DIR [OWNER_PID] [sink=FORMAT/RATE/CHANNELS|sink=default]
#                                            prints the server address
#   private_pulse.sh stop DIR
# With OWNER_PID (may be empty) the server also ends when that process does,
# so a crashed test leaves nothing behind. The sink is 48 kHz mono float
# unless sink= says otherwise; sink=default is what PulseAudio loads without
# a card (s16le, 44.1 kHz, stereo). The sink keeps its rate: a recorder at
# another rate does not switch it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/stop_with_owner.sh"
cmd=${1:?start or stop}
dir=${2:?directory}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
socket="$dir/native"

case "$cmd" in
start)
    rm -f "$socket"
    sink="float32le/48000/1"
    for arg in "${@:4}"; do
        case "$arg" in
        sink=*) sink=${arg#sink=} ;;
        *) echo "private_pulse.sh: unknown option $arg" >&2; exit 2 ;;
        esac
    done
    if [[ $sink == default ]]; then
        sink_args=
        rate=44100
    else
        IFS=/ read -r format rate channels <<<"$sink"
        sink_args="format=$format rate=$rate channels=$channels"
    fi
    # An idle sink may switch between these two rates for a new stream.
    printf 'default-sample-rate = %s\nalternate-sample-rate = %s\n' "$rate" "$rate" >"$dir/daemon.conf"
    cat >"$dir/server.pa" <<PA
load-module module-null-sink sink_name=cantorel_null $sink_args
set-default-sink cantorel_null
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
PA
    # Real-time where the system allows it, so that a busy machine does not
    # starve the null sink. Everything the server writes stays in $dir; as root it also needs
    # --system=false spelled out to run as an ordinary per-user server.
    HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir" \
    PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" PULSE_CONFIG="$dir/daemon.conf" \
    DBUS_SESSION_BUS_ADDRESS=disabled: \
        setsid pulseaudio -n -F "$dir/server.pa" --daemonize=no --system=false \
            --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading=no \
            --realtime=true --high-priority=true --log-target=stderr \
            >"$dir/server.log" 2>&1 </dev/null &
    pid=$!
    # server.pid for whoever wants to signal it; stop and the watcher go by server.id.
    echo "$pid" >"$dir/server.pid"
    id=$(process_id "$pid") || id=
    echo "$id" >"$dir/server.id"
    for _ in $(seq 100); do
        if PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
            [[ -z "${3:-}" ]] || stop_with_owner "$3" 5 $id >"$dir/watcher.id"
            echo "unix:$socket"
            exit 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "private_pulse.sh: the server did not start:" >&2
    cat "$dir/server.log" >&2
    end_processes 5 $id || true
    exit 1
    ;;
stop)
    # The watcher too: it has nothing left to guard.
    ids=$(cat "$dir/server.id" "$dir/watcher.id" 2>/dev/null || true)
    rm -f "$dir/server.pid" "$dir/server.id" "$dir/watcher.id"
    end_processes 5 $ids || true
    ;;
*)
    echo "usage: $0 start|stop DIR [OWNER_PID] [sink=FORMAT/RATE/CHANNELS|sink=default]" >&2
    exit 2
    ;;
esac
