#!/usr/bin/env bash
# Key press to the first sample at the sound server, through the real window
# and a private server's null sink, on each backend in turn: PipeWire
# natively, the PulseAudio client on PipeWire's PulseAudio service, and
# PulseAudio. Prints figures, never fails on them.
#   key_latency.sh PROGRAM [PRESSES] [GAME_PRESSES]   (defaults 50 and 3)
# CANTOREL_BENCH_VOICE=1 or 2 plays the soft voice or the piano (the
# system's SoundFont, or CANTOREL_BENCH_SOUNDFONT's, loaded before the first
# press) instead of the square.
# On PipeWire the monitor is recorded by graph_recorder, built beside
# PROGRAM (bench/graph_recorder/graph_recorder) or named by
# CANTOREL_GRAPH_RECORDER.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${1:-} != --one ]]; then
    program=$(realpath "${1:?program}")
    for backend in ${CANTOREL_BENCH_ONLY:-pipewire pulse@pipewire pulseaudio}; do
        bash "$0" --one "$backend" "$program" "${2:-50}" "${3:-3}" || echo "$backend: no figures"
    done
    exit 0
fi
backend=$2
program=$(realpath "${3:?program}")
presses=${4:-50}
game_presses=${5:-3}
recorder=${CANTOREL_GRAPH_RECORDER:-$(dirname "$program")/bench/graph_recorder/graph_recorder}
[[ $backend == pulseaudio ]] && recorder=parec
[[ $recorder == parec || -x $recorder ]] || { echo "$backend: no graph_recorder at $recorder (build its target)"; exit 1; }
case $backend in
pipewire | pulse@pipewire) export CANTOREL_PRIVATE_PULSE=$here/pipewire_server.sh ;;
pulseaudio) export CANTOREL_PRIVATE_PULSE=$here/../../tests/support/private_pulse.sh ;;
esac
source "$here/../../tests/e2e/session.sh"
e2e_begin "$program"
case $backend in
pipewire) export PIPEWIRE_RUNTIME_DIR=$E2E_DIR/pulse/run CANTOREL_SOUND=pipewire ;;
pulse@pipewire) export PIPEWIRE_RUNTIME_DIR=$E2E_DIR/pulse/run CANTOREL_SOUND=pulse ;;
pulseaudio) export CANTOREL_SOUND=pulse ;;
esac
# No opening tune: the first notes heard are the presses'.
voice=${CANTOREL_BENCH_VOICE:-0}
printf '[Options]\nPlayTunes=0\nVoice=%s\nSoundFont=%s\n' "$voice" "${CANTOREL_BENCH_SOUNDFONT:-}" >"$E2E_DIR/app/cantorel.ini"
e2e_launch
# The piano loads on a thread of its own; the square voice plays meanwhile.
[[ $voice == 2 ]] && sleep "${CANTOREL_BENCH_PIANO_LOAD_S:-5}"
echo "$backend: X server $DISPLAY, sound server $PULSE_SERVER, voice $voice"
# The script records the monitor itself: it needs each frame's time, which
# e2e_record's file cannot give.
"$PY" "$here/key_latency.py" "$E2E_WINDOW" "$presses" "$backend" "$E2E_PID" "$recorder" "$game_presses"
grep -h "cantorel:" "$E2E_DIR/app.log" | sed "s/^/$backend: /" || true
