#!/usr/bin/env bash
# A game lost on purpose and heard again by ear: two rounds, a wrong note and
# "Game over"; then F5 plays the lost melody and, after it, the wrong key.
#   hear_again_by_ear.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"

# Tunes off, so that nothing but the game sounds; five keys.
cp "$E2E_HERE/fixtures/five_keys.ini" "$E2E_DIR/app/cantorel.ini"

e2e_record
e2e_launch
sleep 0.8
"$PY" "$E2E_HERE/play_by_ear.py" "$E2E_DIR/monitor.raw" "$E2E_WINDOW" 2 5 hear-again || e2e_fail "hearing the game again"

kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM"
echo "PASS"
