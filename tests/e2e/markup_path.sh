#!/usr/bin/env bash
# A settings file whose path holds markup: the write-error box shows the
# path as the text it is, read through AT-SPI as a screen reader would.
# A SIGTERM while that box waits ends the program within 2 s, status 1.
#   markup_path.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
e2e_atspi_require
e2e_begin "${1:?program}"
e2e_atspi_begin

# The folder's name is markup (the slashes of its end tags make folders too).
folder="$E2E_DIR/<b>bold</b> <a href=x>link</a>"
mkdir -p "$folder"
cp "$E2E_APP" "$folder/cantorel"
E2E_APP=$folder/cantorel
ini=$folder/cantorel.ini
printf '[Options]\nPlayTunes=0\n' >"$ini"
chmod 444 "$ini"
cp "$ini" "$E2E_DIR/before.ini"
e2e_launch
"$PY" "$E2E_HERE/x11.py" close-request "$E2E_WINDOW"

/usr/bin/python3 - "Unable to write to $ini" "$E2E_HERE" <<'PYEOF' || e2e_fail "the error box"
import sys, time
sys.path.insert(0, sys.argv[2])
from a11y_tree import Atspi, walk
want = sys.argv[1]

deadline = time.monotonic() + 10
texts = []
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    for app in apps:
        if app is None or app.get_name() != "cantorel":
            continue
        for i in range(1, app.get_child_count()):
            texts = [n.get_name() or "" for n in walk(app.get_child_at_index(i))]
            if any(t.startswith("Unable to write to") for t in texts):
                break
    if any(t.startswith("Unable to write to") for t in texts):
        break
    time.sleep(0.1)
shown = [t for t in texts if t.startswith("Unable to write to")]
print("the box reads: %r" % shown)
if shown != [want + "\nPermission denied"]:
    sys.exit("FAIL: expected %r" % (want + "\nPermission denied"))
PYEOF

# Nobody answers the box: a signal still ends the program.
kill -TERM "$E2E_PID"
e2e_wait_exit 2 || e2e_fail "SIGTERM while the error box waits: still running after 2 s"
[[ $E2E_STATUS == 1 ]] || e2e_fail "SIGTERM while the error box waits: exit status $E2E_STATUS"
cmp -s "$ini" "$E2E_DIR/before.ini" || e2e_fail "the unwritable file changed"
echo "PASS"
