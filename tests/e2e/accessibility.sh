#!/usr/bin/env bash
# The program as a screen reader sees it through AT-SPI: the keys' names,
# the prompt line, the status panels, the settings dialog's choices, the
# flags' Toggle action and the Game over message; the high scores before any game, and after games kept
# from before, their dates as the desktop's locale writes them.
#   accessibility.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
e2e_atspi_require
e2e_begin "${1:?program}"
e2e_atspi_begin
app=$E2E_DIR/app

printf '[Options]\nPlayTunes=0\n' >"$app/cantorel.ini"
e2e_launch
# No game yet: the dialog opens on the 8 keys of the defaults, with nothing to clear.
"$PY" "$E2E_HERE/high_scores_a11y.py" 8 "" || e2e_fail "the high scores before any game"
xdotool windowfocus --sync "$E2E_WINDOW"
"$PY" "$E2E_HERE/a11y_tree.py" "$E2E_WINDOW" || e2e_fail "accessibility"
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"

# Games of 5 keys kept from before, read on a Dutch desktop with the game in
# English. Qt takes the date's form from LC_TIME's name alone, installed or not.
header=date,keys,speed,fixed_start,black_keys,score
printf '%s\n2025-02-19 21:20:00,5,12,yes,yes,3\n2025-02-20 08:05:00,5,12,yes,yes,7\n' "$header" \
    >"$app/cantorel-history.csv"
printf '%s\n2025-02-20 08:05:00,5,12,yes,yes,7\n2025-02-19 21:20:00,5,12,yes,yes,3\n' "$header" \
    >"$app/cantorel-high-scores.csv"
printf '[Options]\nPlayTunes=0\nKeyCount=5\n' >"$app/cantorel.ini"
LC_ALL= LC_TIME=nl_NL.UTF-8 e2e_launch
"$PY" "$E2E_HERE/high_scores_a11y.py" 5 "" 7 3 -- "20-02-2025 08:05" "19-02-2025 21:20" \
    || e2e_fail "the high scores kept from before"
echo "PASS"
