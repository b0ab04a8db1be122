#!/usr/bin/env bash
# The key that was due as a screen reader reads it while the Game over box
# is open, and the table of the five best after a game with a restart, read
# through AT-SPI; the history keeps both games with their restarts.
#   due_key_a11y.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
e2e_atspi_require
e2e_begin "${1:?program}"
e2e_atspi_begin
app=$E2E_DIR/app
# Five keys, a fixed start, no tunes; the scores sit beside the settings here.
cp "$E2E_HERE/fixtures/five_keys.ini" "$app/cantorel.ini"

e2e_launch
"$PY" "$E2E_HERE/due_key_a11y.py" "$E2E_WINDOW" 5 || e2e_fail "the marks and the table"
"$PY" - "$app/cantorel-history.csv" <<'PYEOF' || e2e_fail "the history"
import csv, sys
with open(sys.argv[1], newline="") as f:
    got = [(r["score"], r["restarts"]) for r in csv.DictReader(f)]
if got != [("1", "0"), ("2", "1")]:
    sys.exit("FAIL: the history holds (score, restarts) %s" % got)
print("history:", got)
PYEOF
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
echo "PASS"
