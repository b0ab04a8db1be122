#!/usr/bin/env bash
# High scores that outlast the program: two games played by ear, then the
# dialog's table (read as a screen reader reads it) and the CSV files hold
# them; after a restart they are still there, and the status bar's best
# score, which counts from start-up, is empty again.
#   high_scores.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
e2e_atspi_require
e2e_begin "${1:?program}"
e2e_atspi_begin
app=$E2E_DIR/app
# The program keeps its settings beside itself here, so its scores sit there too.
cp "$E2E_HERE/fixtures/five_keys.ini" "$app/cantorel.ini"

e2e_record
e2e_launch
sleep 0.8
"$PY" "$E2E_HERE/play_by_ear.py" "$E2E_DIR/monitor.raw" "$E2E_WINDOW" 1 5 || e2e_fail "the first game"
"$PY" "$E2E_HERE/play_by_ear.py" "$E2E_DIR/monitor.raw" "$E2E_WINDOW" 2 5 || e2e_fail "the second game"
"$PY" "$E2E_HERE/high_scores_a11y.py" 5 2 2 1 || e2e_fail "the dialog after two games"

check_files() {
    "$PY" - "$app" <<'PYEOF' || e2e_fail "the score files $1"
import csv, sys
folder = sys.argv[1]
for name, scores in (("cantorel-history.csv", ["1", "2"]), ("cantorel-high-scores.csv", ["2", "1"])):
    with open("%s/%s" % (folder, name), newline="") as f:
        rows = list(csv.DictReader(f))
    got = [(r["keys"], r["speed"], r["fixed_start"], r["score"]) for r in rows]
    want = [("5", "12", "yes", s) for s in scores]
    if got != want:
        sys.exit("FAIL: %s holds %s, expected %s" % (name, got, want))
    print(name, "holds", got)
PYEOF
}
check_files "after two games"

kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM"
check_files "after the close"

e2e_launch
sleep 0.5
"$PY" "$E2E_HERE/high_scores_a11y.py" 5 "" 2 1 || e2e_fail "the dialog after a restart"
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM after the restart"
check_files "after the restart"
echo "PASS"
