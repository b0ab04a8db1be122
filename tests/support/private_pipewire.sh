#!/usr/bin/env bash
# A private PipeWire (with WirePlumber, and optionally its PulseAudio
# service) whose only output is a null sink, for tests and benchmarks.
#   private_pipewire.sh start DIR [OWNER_PID] [pulse] [sink=FORMAT/RATE/CHANNELS]
#                                                      prints DIR's run-time folder
#   private_pipewire.sh stop DIR
# Everything lives in DIR: the run-time folder (DIR/run, its socket
# DIR/run/pipewire-0, with pulse also DIR/run/pulse/native), the
# configuration and the logs. No device of the machine is opened and no
# session bus is used. With OWNER_PID (may be empty) the servers also end
# when that process does, so a crashed test leaves nothing behind. The sink
# is 48 kHz mono float unless sink= says otherwise (FORMAT as PulseAudio
# names it: s16le or float32le); a sink at 44.1 kHz runs the graph at that
# rate alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/stop_with_owner.sh"
cmd=${1:?start or stop}
dir=${2:?directory}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
run="$dir/run"

servers_env=(env HOME="$dir" XDG_RUNTIME_DIR="$run" PIPEWIRE_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$dir/config"
    XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data" DBUS_SESSION_BUS_ADDRESS=disabled:
    DISPLAY= WAYLAND_DISPLAY= PIPEWIRE_REMOTE= PULSE_SERVER=)
# In the background, so that $! is the server itself. NAME.pid holds its PID
# for whoever wants to signal it; stop and the watcher go by NAME.id.
run_server() {
    local name=$1
    ( exec "${servers_env[@]}" setsid "$name" >"$dir/$name.log" 2>&1 </dev/null ) &
    echo $! >"$dir/$name.pid"
    process_id $! >"$dir/$name.id" || rm -f "$dir/$name.id"
}

case "$cmd" in
start)
    owner=${3:-}
    with_pulse=
    sink="float32le/48000/1"
    for arg in "${@:4}"; do
        case "$arg" in
        pulse) with_pulse=1 ;;
        sink=*) sink=${arg#sink=} ;;
        *) echo "private_pipewire.sh: unknown option $arg" >&2; exit 2 ;;
        esac
    done
    IFS=/ read -r format rate channels <<<"$sink"
    case "$format" in
    s16le) format=S16LE ;;
    float32le) format=F32LE ;;
    *) echo "private_pipewire.sh: unknown sample format $format" >&2; exit 2 ;;
    esac
    case "$channels" in
    1) positions="MONO" ;;
    2) positions="FL FR" ;;
    *) echo "private_pipewire.sh: $channels channels are not offered" >&2; exit 2 ;;
    esac
    allowed="44100 48000"
    [[ $rate == 48000 ]] || allowed=$rate
    mkdir -p -m 700 "$run"
    rm -f "$run/pipewire-0" "$run/pipewire-0.lock" "$run/pulse/native" "$dir"/*.id
    mkdir -p "$dir/config/pipewire/pipewire.conf.d" "$dir/config/wireplumber/main.lua.d" \
        "$dir/config/wireplumber/bluetooth.lua.d" "$dir/config/wireplumber/policy.lua.d"
    # The sink of the tests, driven by the system clock.
    cat >"$dir/config/pipewire/pipewire.conf.d/cantorel-null.conf" <<CONF
context.properties = {
    default.clock.rate = $rate
    default.clock.allowed-rates = [ $allowed ]
    default.clock.min-quantum = 64
}
context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = cantorel_null
          node.description = "Cantorel test sink"
          media.class = Audio/Sink
          audio.format = $format
          audio.rate = $rate
          audio.channels = $channels
          audio.position = [ $positions ]
          object.linger = true
          node.driver = true
          priority.driver = 1000
          priority.session = 1000
          monitor.channel-volumes = true
      }
    }
]
CONF
    # The session manager links streams to that sink; it must not look for
    # the machine's sound cards, cameras or Bluetooth, nor suspend the sink.
    cat >"$dir/config/wireplumber/main.lua.d/51-cantorel.lua" <<'LUA'
default_access.properties["enable-flatpak-portal"] = false
LUA
    cat >"$dir/config/wireplumber/main.lua.d/90-enable-all.lua" <<'LUA'
load_module("metadata")
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
load_script("intended-roles.lua")
LUA
    : >"$dir/config/wireplumber/bluetooth.lua.d/90-enable-all.lua"

    run_server pipewire
    for _ in $(seq 100); do
        [[ -S "$run/pipewire-0" ]] && break
        sleep 0.05
    done
    run_server wireplumber
    if [[ -n $with_pulse ]]; then
        run_server pipewire-pulse
    fi
    # Ready once the session manager has made the null sink the default.
    ok=
    for _ in $(seq 200); do
        if "${servers_env[@]}" pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q cantorel_null &&
            { [[ -z $with_pulse ]] || [[ -S "$run/pulse/native" ]]; }; then
            ok=1
            break
        fi
        sleep 0.05
    done
    if [[ -z $ok ]]; then
        echo "private_pipewire.sh: the servers did not start:" >&2
        cat "$dir"/*.log >&2
        "$0" stop "$dir"
        exit 1
    fi
    [[ -z $owner ]] || stop_with_owner "$owner" 5 $(cat "$dir"/*.id) >"$dir/watcher.id"
    echo "$run"
    ;;
stop)
    # The watcher too: it has nothing left to guard.
    ids=$(cat "$dir"/pipewire-pulse.id "$dir"/wireplumber.id "$dir"/pipewire.id "$dir"/watcher.id 2>/dev/null || true)
    rm -f "$dir"/*.pid "$dir"/*.id
    end_processes 5 $ids || true
    ;;
*)
    echo "usage: $0 start|stop DIR [OWNER_PID] [pulse] [sink=FORMAT/RATE/CHANNELS]" >&2
    exit 2
    ;;
esac
