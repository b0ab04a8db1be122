#!/usr/bin/env bash
# A close request while the opening tune plays silences it at once, plays
# no closing tune and saves the settings.
#   close_during_tune.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini

e2e_record
e2e_launch
# Once the tune's third note sounds, ask the window to close.
"$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" "$E2E_WINDOW" <<'PYEOF' || e2e_fail "no close request sent"
import sys, time
sys.path.insert(0, sys.argv[2])
import audio, x11
from Xlib import display
deadline = time.monotonic() + 10
while 3 not in [st.key for st in audio.stretches(audio.read(sys.argv[1]))]:
    if time.monotonic() > deadline:
        sys.exit("FAIL: the opening tune did not reach its third note")
    time.sleep(0.01)
x11.close_request(display.Display(), int(sys.argv[3]))
PYEOF
e2e_wait_exit 10 || e2e_fail "the program did not end after the close request"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after the close request"
sleep 0.5
"$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" <<'PYEOF' || e2e_fail "the tune did not stop at the close request"
import sys
sys.path.insert(0, sys.argv[2])
import audio
heard = audio.stretches(audio.read(sys.argv[1]))
for st in heard:
    print("heard", st)
audio.warn_dropouts(heard)
keys = [st.key for st in heard]
# The tune up to the note that sounded at the request, then silence: no
# further notes, and no closing tune.
if not (3 <= len(keys) <= 6 and keys == list(range(1, len(keys) + 1))):
    sys.exit("FAIL: heard keys %s after a close request during the tune's third note" % keys)
PYEOF
"$PY" "$E2E_HERE/ini_check.py" "$ini" Options.PlayTunes=1 || e2e_fail "settings file"
echo "PASS"
