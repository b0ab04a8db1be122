#!/usr/bin/env bash
# Qt's own options reach the toolkit through the program's command line:
# with neither DISPLAY set nor the X11 platform asked for in the
# environment, -platform xcb -display :N puts the window on that X server,
# -name names its class instance, and SIGTERM still ends it with status 0 and the settings saved.
#   qt_options.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"

# The copy starts without the display the harness set up for it.
program=$E2E_APP
E2E_APP=$E2E_DIR/app/without-display
cat >"$E2E_APP" <<SCRIPT
#!/bin/sh
exec env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nowhere "$program" "\$@"
SCRIPT
chmod +x "$E2E_APP"

e2e_launch -platform xcb -display "$DISPLAY" -name given-name
class=$(xprop -id "$E2E_WINDOW" WM_CLASS)
[[ $class == *'"given-name"'* ]] || e2e_fail "-name did not reach Qt: $class"
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "still running 10 s after SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_DIR/app.log")"
grep -q '^Height=' "$E2E_DIR/app/cantorel.ini" || e2e_fail "no settings saved beside the program"
echo "window on $DISPLAY, $class; SIGTERM: status 0, settings saved"
echo "PASS"
