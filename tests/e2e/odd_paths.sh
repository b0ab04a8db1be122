#!/usr/bin/env bash
# The program finds the settings file beside it, reads it and saves it back,
# wherever it lies: a folder name that is not UTF-8, a path nearly PATH_MAX long.
#   odd_paths.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
program=$E2E_APP

deep=$E2E_DIR/long
while (( ${#deep} < 4030 )); do deep+=/$(printf 'd%.0s' $(seq 200)); done
for folder in "$E2E_DIR/caf"$'\xe9'"/x"$'\xff' "$deep"; do
    mkdir -p "$folder"
    cp "$program" "$folder/cantorel"
    E2E_APP=$folder/cantorel
    ini=$folder/cantorel.ini
    printf '[Options]\nPlayTunes=0\nKeyCount=6\n' >"$ini"
    e2e_launch
    "$PY" "$E2E_HERE/x11.py" close-request "$E2E_WINDOW"
    e2e_wait_exit 10 || e2e_fail "no end after the close request (${#folder} bytes of path)"
    [[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_DIR/app.log")"
    # KeyCount 6 is the file's, not the default 8: the file was read.
    grep -qx 'KeyCount=6' "$ini" && grep -q '^Height=' "$ini" \
        || e2e_fail "the file beside the program was not read and saved (${#folder} bytes): $(cat "$ini")"
    [[ ! -e $HOME/.config/cantorel/cantorel.ini ]] || e2e_fail "saved to the user's folder instead"
    echo "path of ${#ini} bytes: read and saved beside the program"
done
echo "PASS"
