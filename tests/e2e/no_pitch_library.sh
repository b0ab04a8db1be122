#!/usr/bin/env bash
# The pitch library present but broken (an empty file of its name found
# first) with the microphone on: one line says the microphone is not heard,
# and the game plays on with its keys and ends as usual.
#   no_pitch_library.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"
printf 'MidiInput=0\nVoice=0\nVolume=100\nSoundFont=\nMicrophone=1\n' >>"$ini"
mkdir "$E2E_DIR/broken"
: >"$E2E_DIR/broken/libaubio.so.5"

e2e_record
LD_LIBRARY_PATH=$E2E_DIR/broken e2e_launch
sleep 1
xdotool key --window "$E2E_WINDOW" 3
sleep 1
"$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" <<'PYEOF' || e2e_fail "the game did not go on"
import sys
sys.path.insert(0, sys.argv[2])
import audio
notes = audio.notes_of(audio.stretches(audio.read(sys.argv[1])), 3)
if notes != [3]:
    sys.exit("FAIL: pressed 3, heard %s" % notes)
PYEOF
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM: $(cat "$E2E_DIR/app.log")"
said=$(grep -c . "$E2E_DIR/app.log" || true)
grep -q "the microphone is not heard (.*libaubio.*); the game goes on without it\.$" "$E2E_DIR/app.log" \
    || e2e_fail "no line about the microphone: $(cat "$E2E_DIR/app.log")"
[[ $said == 1 ]] || e2e_fail "expected one line on stderr: $(cat "$E2E_DIR/app.log")"
"$PY" "$E2E_HERE/ini_check.py" "$ini" Options.Microphone=1 || e2e_fail "settings file after SIGTERM"
echo "PASS"
