#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT close the program without waiting on anyone:
# with a settings file it may not write, it ends within 2 s with status 1,
# one line on stderr saying why, and the file as it was; with one it may,
# it saves and ends with status 0.
#   unattended_close.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini

for sig in TERM HUP; do
    printf '[Options]\nPlayTunes=0\nKeyCount=5\n' >"$ini"
    chmod 444 "$ini"
    cp "$ini" "$E2E_DIR/before.ini"
    e2e_launch
    t0=$(date +%s%N)
    kill -"$sig" "$E2E_PID"
    e2e_wait_exit 2 || e2e_fail "SIG$sig with an unwritable file: still running after 2 s"
    [[ $E2E_STATUS == 1 ]] || e2e_fail "SIG$sig with an unwritable file: exit status $E2E_STATUS, expected 1"
    lines=$(grep -c 'cantorel: unable to write to ' "$E2E_DIR/app.log" || true)
    [[ $lines == 1 ]] || e2e_fail "SIG$sig: $lines log lines about the write: $(cat "$E2E_DIR/app.log")"
    grep -q "unable to write to $ini: Permission denied\$" "$E2E_DIR/app.log" \
        || e2e_fail "SIG$sig: the log line lacks the path or the reason: $(cat "$E2E_DIR/app.log")"
    cmp -s "$ini" "$E2E_DIR/before.ini" || e2e_fail "SIG$sig: the unwritable file changed"
    echo "SIG$sig: ended after $(( ($(date +%s%N) - t0) / 1000000 )) ms, status 1, file untouched: $(grep 'unable to write' "$E2E_DIR/app.log")"
    chmod 644 "$ini"
done

e2e_launch
kill -INT "$E2E_PID"
e2e_wait_exit 2 || e2e_fail "SIGINT: still running after 2 s"
[[ $E2E_STATUS == 0 ]] || e2e_fail "SIGINT with a writable file: exit status $E2E_STATUS"
grep -qx 'KeyCount=5' "$ini" && grep -qx 'Language=0' "$ini" && grep -q '^Height=' "$ini" \
    || e2e_fail "SIGINT did not save every entry: $(cat "$ini")"
echo "PASS"
