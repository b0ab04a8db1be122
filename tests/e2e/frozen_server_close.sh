#!/usr/bin/env bash
# SIGTERM while the PipeWire server is frozen (SIGSTOP), the tone stream and
# the MIDI port connected to it: the settings are saved, and the program ends
# with status 0 within 3 s, its teardown bounded however long the server
# stays frozen.
#   frozen_server_close.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}" xvfb pipewire
ini=$E2E_DIR/app/cantorel.ini
# A file without the MIDI switch: the program's save adds it.
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"
server=$(cat "$E2E_DIR/pw/pipewire.pid")

e2e_launch
xdotool key --window "$E2E_WINDOW" 3
sleep 1
# Sounding through PipeWire: PulseAudio's client library was never loaded.
! grep -q 'libpulse\.' "/proc/$E2E_PID/maps" || e2e_fail "PulseAudio's client library is mapped in a PipeWire session"
kill -STOP "$server"
t0=$(date +%s%N)
kill -TERM "$E2E_PID"
ended=yes
e2e_wait_exit 3 || ended=
ms=$(( ($(date +%s%N) - t0) / 1000000 ))
kill -CONT "$server"
[[ -n $ended ]] || e2e_fail "still running 3 s after SIGTERM with the server frozen"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM with the server frozen: $(cat "$E2E_DIR/app.log")"
"$PY" "$E2E_HERE/ini_check.py" "$ini" Options.KeyCount=5 Options.MidiInput=1 \
    || e2e_fail "settings file after SIGTERM with the server frozen"
echo "ended after $ms ms with status 0, settings saved"
echo "PASS"
