#!/usr/bin/env bash
# Key press to the first sample at the sound server, through the real window
# and a private server's null sink, on each backend in turn: PipeWire
# natively, the PulseAudio client on PipeWire's PulseAudio service, and
# PulseAudio. Prints figures, never fails on them.
#   key_latency.sh PROGRAM [PRESSES]     (PRESSES defaults to 50)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${1:-} != --one ]]; then
    program=$(realpath "${1:?program}")
    for backend in pipewire pulse@pipewire pulseaudio; do
        bash "$0" --one "$backend" "$program" "${2:-50}" || echo "$backend: no figures"
    done
    exit 0
fi
backend=$2
program=$(realpath "${3:?program}")
presses=${4:-50}
case $backend in
pipewire | pulse@pipewire) export CANTOREL_PRIVATE_PULSE=$here/pipewire_server.sh ;;
pulseaudio) export CANTOREL_PRIVATE_PULSE=$here/../../tests/support/private_pulse.sh ;;
esac
source "$here/../../tests/e2e/session.sh"
e2e_begin "$program"
case $backend in
pipewire) export PIPEWIRE_RUNTIME_DIR=$E2E_DIR/pulse/run CANTOREL_SOUND=pipewire ;;
pulse@pipewire) export CANTOREL_SOUND=pulse ;;
pulseaudio) export CANTOREL_SOUND=pulse ;;
esac
# No opening tune: the first notes heard are the presses'.
printf '[Options]\nPlayTunes=0\n' >"$E2E_DIR/app/cantorel.ini"
e2e_launch
echo "$backend: X server $DISPLAY, sound server $PULSE_SERVER"
# The script records the monitor itself: it needs each fragment's arrival time,
# which e2e_record's file cannot give.
"$PY" "$here/key_latency.py" "$E2E_WINDOW" "$presses" "$backend"
grep -h "Cantorel:" "$E2E_DIR/app.log" | sed "s/^/$backend: /" || true
