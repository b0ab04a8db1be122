#!/usr/bin/env bash
# A settings file the program may write in a folder that takes no new file:
# the save writes it in place, whole, and the folder gains no file.
#   in_place_write.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
dir=$E2E_DIR/app
ini=$dir/cantorel.ini
# A face name longer than the 31 characters read, so the new file is
# shorter than the old one and the old one's rest must go.
printf '[Options]\nPlayTunes=0\nKeyCount=4\n[Font]\nName=%s\n' "$(printf 'x%.0s' $(seq 500))" >"$ini"

# Root may create files in any folder it can write; an immutable folder
# takes none, yet its files stay writable.
if [[ $(id -u) == 0 ]]; then
    command -v chattr >/dev/null || e2e_skip "chattr is not installed"
    chattr +i "$dir" 2>/dev/null || e2e_skip "this file system has no immutable folders"
    trap 'chattr -i "$dir" 2>/dev/null || true; e2e_cleanup' EXIT
else
    chmod 555 "$dir"
    trap 'chmod 755 "$dir"; e2e_cleanup' EXIT
fi
touch "$dir/probe" 2>/dev/null && e2e_fail "the folder still takes new files"
before=$(ls -a "$dir")

e2e_launch
"$PY" "$E2E_HERE/x11.py" close-request "$E2E_WINDOW"
e2e_wait_exit 10 || e2e_fail "the program did not end after the close request"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_DIR/app.log")"
[[ $(ls -a "$dir") == "$before" ]] || e2e_fail "the folder changed: $(ls -a "$dir")"
grep -qx 'KeyCount=4' "$ini" && grep -q '^Height=' "$ini" && grep -qx 'Italic=[01]' "$ini" \
    || e2e_fail "the file is not whole: $(cat "$ini")"
grep -q 'x\{32\}' "$ini" && e2e_fail "the old file's rest is still there: $(cat "$ini")"
tail -n 1 "$ini" | grep -q '^Height=[0-9]*$' || e2e_fail "the file does not end with its last entry: $(cat "$ini")"
echo "PASS"
