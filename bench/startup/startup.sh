#!/usr/bin/env bash
# Start-up time and memory of the program against a bare Qt window; prints
# figures, never fails on them.
#   startup.sh PROGRAM [RUNS] [SERVER]
# RUNS defaults to 7; SERVER is pulse (the default) or pipewire, the sound
# server both programs find in the session (the bare window uses none).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/session.sh"
program=$(realpath "${1:?program}")
runs=${2:-7}
e2e_begin "$program" xvfb "${3:-pulse}"
# The reference is built here, with the same compiler and Qt as the program.
cmake -S "$here/reference" -B "$E2E_DIR/reference" >/dev/null
cmake --build "$E2E_DIR/reference" >/dev/null
echo "X server $DISPLAY, sound server ${PULSE_SERVER:-PipeWire in $PIPEWIRE_RUNTIME_DIR}"
"$PY" "$here/startup.py" "$program" "$E2E_DIR/reference/reference_window" "$runs"
