#!/usr/bin/env bash
# Key press to the first sample at the sound server, through the real window
# and a private PulseAudio's null sink; prints figures, never fails on them.
#   key_latency.sh PROGRAM [PRESSES]     (PRESSES defaults to 50)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/session.sh"
program=$(realpath "${1:?program}")
presses=${2:-50}
e2e_begin "$program"
# No opening tune: the first notes heard are the presses'.
printf '[Options]\nPlayTunes=0\n' >"$E2E_DIR/app/cantorel.ini"
e2e_launch
echo "X server $DISPLAY, sound server $PULSE_SERVER"
# The script records the monitor itself: it needs each fragment's arrival time,
# which e2e_record's file cannot give.
"$PY" "$here/key_latency.py" "$E2E_WINDOW" "$presses"
