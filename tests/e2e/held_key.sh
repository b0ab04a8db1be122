#!/usr/bin/env bash
# A digit held down through the real X server, which repeats it, is one
# press: one note, however long it is held. Once released it counts again.
# Main row, with Alt, and on the keypad.
#   held_key.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini
# Tunes off, so the game starts silent; five keys, speed 12 (420 ms a note).
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"

# Without the server's repeat the test would prove nothing.
"$PY" -c 'from Xlib import X, display
import sys
sys.exit(display.Display().get_keyboard_control().global_auto_repeat != X.AutoRepeatModeOn)' \
    || e2e_fail "the X server does not repeat held keys"

e2e_record
e2e_launch
# Keep the keypad's digits digits.
xdotool key Num_Lock

mark() { echo $(($(stat -c %s "$E2E_DIR/monitor.raw") / 4 * 4)); }
heard_since() {
    "$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" "$1" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[2])
import audio
print(" ".join(str(k) for k in audio.notes_of(audio.stretches(audio.read(sys.argv[1], int(sys.argv[3]))), 3)))
PYEOF
}

# name, what xdotool holds, the key it sounds
rows=("main row|1|1" "with Alt|alt+3|3" "keypad|KP_4|4")
for row in "${rows[@]}"; do
    IFS='|' read -r name held key <<<"$row"
    m=$(mark)
    # Held for 1.5 s: past the repeat delay, some twenty repeats.
    xdotool keydown "$held"
    sleep 1.5
    xdotool keyup "$held"
    sleep 0.3
    # Released, it counts again: one more note.
    xdotool key "$held"
    # Both notes are over 0.42 s after the second press; a key still queued
    # from the hold would sound on through this wait.
    sleep 1.5
    heard=$(heard_since "$m")
    [[ $heard == "$key $key" ]] || e2e_fail "$name: held, released and pressed again, heard '$heard', wanted '$key $key'"
    echo "$name: heard $heard"
done

kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM"
echo "PASS"
