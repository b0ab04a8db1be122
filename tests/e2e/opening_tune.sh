#!/usr/bin/env bash
# With no settings file the program greets the player with the scale tune;
# a close request afterwards writes the file with every entry.
#   opening_tune.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini

e2e_record
e2e_launch
# Lead-in 2 units, then 11 units of tune: 1.8 s at 140 ms a unit.
sleep 2.8
"$PY" "$E2E_HERE/audio.py" check-opening-tune "$E2E_DIR/monitor.raw" \
    || e2e_fail "the opening tune is not as designed"
[[ ! -e $ini ]] || e2e_fail "the settings file was written before any close request"

"$PY" "$E2E_HERE/x11.py" close-request "$E2E_WINDOW"
e2e_wait_exit 10 || e2e_fail "the program did not end after the close request"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after the close request"
[[ -f $ini ]] || e2e_fail "no settings file after the close request"
"$PY" "$E2E_HERE/ini_check.py" "$ini" \
    Font.Name=Arial Options.Toolbar=1 Options.Hints=1 Options.KeyCount=8 Options.FixedStart=1 \
    Options.PlayTunes=1 Options.BlackKeys=1 Options.Speed=12 Options.Language=0 \
    || e2e_fail "settings file"
echo "PASS"
