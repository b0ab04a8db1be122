#!/usr/bin/env bash
# A settings file whose path holds markup: the write-error box shows the
# path as the text it is, read through AT-SPI as a screen reader would.
# A SIGTERM while that box waits ends the program within 2 s, status 1.
#   markup_path.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
    || e2e_skip "gir1.2-atspi-2.0 and python3-gi are needed"
e2e_begin "${1:?program}"

eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
        | { read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address' E2E_DBUS=$pid"; })"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_DIR/atspi.log" 2>&1 &
E2E_ATSPI=$!
trap 'kill $E2E_ATSPI $E2E_DBUS 2>/dev/null || true; e2e_cleanup' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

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

/usr/bin/python3 - "Unable to write to $ini" <<'PYEOF' || e2e_fail "the error box"
import sys, time, warnings
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
warnings.simplefilter("ignore", DeprecationWarning)
want = sys.argv[1]

def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)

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
