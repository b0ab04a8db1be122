#!/usr/bin/env bash
# The program as a screen reader sees it through AT-SPI: the keys' names,
# the prompt line, the status panels and the Game over message.
#   accessibility.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
e2e_atspi_require
e2e_begin "${1:?program}"
e2e_atspi_begin

printf '[Options]\nPlayTunes=0\n' >"$E2E_DIR/app/cantorel.ini"
e2e_launch
"$PY" "$E2E_HERE/a11y_tree.py" "$E2E_WINDOW" || e2e_fail "accessibility"
echo "PASS"
