#!/usr/bin/env bash
# CPU the program uses while idle (tunes off, no note sounding) over 10 s,
# with the private sound server and with none reachable; prints figures.
#   idle.sh PROGRAM [SECONDS] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/session.sh"
program=$(realpath "${1:?program}")
seconds=${2:-10}
runs=${3:-3}
e2e_begin "$program"
printf '[Options]\nPlayTunes=0\n' >"$E2E_DIR/app/cantorel.ini"
tick=$(getconf CLK_TCK)
server=$PULSE_SERVER

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

printf '%-16s %4s %10s %8s %9s\n' "sound server" run "CPU ms" "CPU %" "threads"
for run in $(seq "$runs"); do
    for mode in private none; do
        if [[ $mode == private ]]; then
            export PULSE_SERVER=$server
        else
            export PULSE_SERVER=unix:$E2E_DIR/no-server
        fi
        e2e_launch
        sleep 32 # start-up, the device's opening and its 30 s hold after it are not idling
        before=$(cpu_ticks "$E2E_PID")
        sleep "$seconds"
        after=$(cpu_ticks "$E2E_PID")
        threads=$(awk '/^Threads:/ { print $2 }' "/proc/$E2E_PID/status")
        e2e_end_program || true
        awk -v m="$mode" -v r="$run" -v t="$tick" -v s="$seconds" -v d=$((after - before)) -v th="$threads" \
            'BEGIN { printf "%-16s %4d %10.0f %8.2f %9d\n", m, r, d * 1000 / t, d * 100 / t / s, th }'
    done
done
