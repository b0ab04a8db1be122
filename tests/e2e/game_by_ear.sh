#!/usr/bin/env bash
# A game played by ear through the keyboard: two rounds, then a wrong note
# and "Game over"; SIGTERM then closes the program the way the close box does.
#   game_by_ear.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini

# Tunes off, so the game starts silent; five keys, and a place on the screen.
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"

e2e_record
e2e_launch
sleep 0.8
"$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" <<'PYEOF' || e2e_fail "tunes are off in the settings file"
import sys
sys.path.insert(0, sys.argv[2])
import audio
heard = audio.stretches(audio.read(sys.argv[1]))
if heard:
    sys.exit("FAIL: heard %s at start-up" % heard)
PYEOF

"$PY" "$E2E_HERE/play_by_ear.py" "$E2E_DIR/monitor.raw" "$E2E_WINDOW" 2 5 || e2e_fail "playing by ear"
# Heard through PulseAudio: PipeWire's client library was never loaded.
! grep -q libpipewire "/proc/$E2E_PID/maps" || e2e_fail "PipeWire's client library is mapped in a PulseAudio session"
# The microphone is off by default: its pitch library is not loaded.
! grep -q libaubio "/proc/$E2E_PID/maps" || e2e_fail "the pitch library is mapped with the microphone off"

kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM"
"$PY" "$E2E_HERE/ini_check.py" "$ini" Position.Left=40 Position.Top=30 Position.Width=498 \
    Position.Height=348 Options.PlayTunes=0 Options.KeyCount=5 Options.Speed=12 \
    || e2e_fail "settings file after SIGTERM"
echo "PASS"
