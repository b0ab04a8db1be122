#!/usr/bin/env bash
# Runs a command against a private PipeWire (with its PulseAudio service and
# a null sink named like the tests' one), e.g.
#   dbus-run-session -- bench/tone_latency/with_pipewire.sh build/bench/tone_latency/tone_latency
# Needs the Debian packages pipewire, pipewire-pulse, wireplumber and dbus.
set -euo pipefail
dir=$(mktemp -d /tmp/cantorel-pw-XXXXXX)
export XDG_RUNTIME_DIR="$dir/run" HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pipewire >"$dir/pipewire.log" 2>&1 & pids=($!)
sleep 0.5
wireplumber >"$dir/wireplumber.log" 2>&1 & pids+=($!)
pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 & pids+=($!)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 50); do [[ -S "$XDG_RUNTIME_DIR/pulse/native" ]] && break; sleep 0.1; done
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pactl load-module module-null-sink sink_name=cantorel_null rate=48000 channels=1 format=float32le >/dev/null
sleep 0.5
pactl set-default-sink cantorel_null
"$@"
