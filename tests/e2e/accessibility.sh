#!/usr/bin/env bash
# The program as a screen reader sees it through AT-SPI: the keys' names,
# the prompt line, the status panels and the Game over message.
#   accessibility.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
    || e2e_skip "gir1.2-atspi-2.0 and python3-gi are needed"
e2e_begin "${1:?program}"

# A session bus of our own, and the accessibility bus on it.
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
        | { read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address' E2E_DBUS=$pid"; })"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_DIR/atspi.log" 2>&1 &
E2E_ATSPI=$!
trap 'kill $E2E_ATSPI $E2E_DBUS 2>/dev/null || true; e2e_cleanup' EXIT

printf '[Options]\nPlayTunes=0\n' >"$E2E_DIR/app/cantorel.ini"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_launch
"$PY" "$E2E_HERE/a11y_tree.py" "$E2E_WINDOW" || e2e_fail "accessibility"
echo "PASS"
