#!/usr/bin/env bash
# CPU of the silent program (tunes off, nothing sounding, no MIDI source)
# with MIDI input on and off, on a private PipeWire, and of the PipeWire
# server meanwhile; prints figures.
#   midi_idle.sh PROGRAM [SECONDS=10] [RUNS=3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/session.sh"
program=$(realpath "${1:?program}")
seconds=${2:-10}
runs=${3:-3}
e2e_begin "$program" xvfb pipewire
server=$(cat "$E2E_DIR/pw/pipewire.pid")
# CPU ns and times run, summed over a process's threads (scheduler statistics: finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1; runs += $3 } END { printf "%.0f %.0f", ns, runs }'; }

printf '%-6s %4s %12s %14s %14s %16s %8s\n' "MIDI" run "program ms" "program runs" "PipeWire ms" "PipeWire runs" "threads"
for run in $(seq "$runs"); do
    for midi in 1 0; do
        printf '[Options]\nPlayTunes=0\nMidiInput=%s\n' "$midi" >"$E2E_DIR/app/cantorel.ini"
        e2e_launch
        sleep 32 # start-up, the device's opening and its 30 s hold after it are not idling
        read -r ns0 runs0 <<<"$(cpu_ns "$E2E_PID")"
        read -r sns0 sruns0 <<<"$(cpu_ns "$server")"
        sleep "$seconds"
        read -r ns1 runs1 <<<"$(cpu_ns "$E2E_PID")"
        read -r sns1 sruns1 <<<"$(cpu_ns "$server")"
        threads=$(awk '/^Threads:/ { print $2 }' "/proc/$E2E_PID/status")
        kill -TERM "$E2E_PID"
        e2e_wait_exit 10 || kill -9 "$E2E_PID"
        awk -v m="$([[ $midi == 1 ]] && echo on || echo off)" -v r="$run" -v d=$((ns1 - ns0)) \
            -v dr=$((runs1 - runs0)) -v sd=$((sns1 - sns0)) -v sr=$((sruns1 - sruns0)) -v th="$threads" \
            'BEGIN { printf "%-6s %4d %12.2f %14d %14.2f %16d %8d\n", m, r, d / 1e6, dr, sd / 1e6, sr, th }'
    done
done
