#!/usr/bin/env bash
# The program on Wayland (weston's headless backend, no X server at all):
# it comes up natively with the desktop entry's app id, greets with the
# opening tune, sounds a key that is pressed, saves on SIGTERM, and keeps
# the saved size over restarts; nothing but protocol log on stderr.
#   wayland_session.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
e2e_atspi_require
e2e_begin "${1:?program}" weston
e2e_atspi_begin
ini=$E2E_DIR/app/cantorel.ini

quiet_stderr() {
    local said
    said=$("$PY" "$E2E_HERE/wayland.py" stderr "$E2E_DIR/app.log")
    [[ -z $said ]] || e2e_fail "the program said on stderr: $said"
}

sigterm() {
    kill -TERM "$E2E_PID"
    e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
    [[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM"
}

e2e_record
e2e_launch
[[ -z ${DISPLAY:-} ]] || e2e_fail "an X display is set"
read -r app_id width height < <("$PY" "$E2E_HERE/wayland.py" window "$E2E_DIR/app.log")
[[ $app_id == org.example.cantorel ]] || e2e_fail "app id $app_id"
echo "start: shown after ${E2E_SHOWN_AFTER} s, ${width} x ${height}"
sleep 2.8
"$PY" "$E2E_HERE/audio.py" check-opening-tune "$E2E_DIR/monitor.raw" \
    || e2e_fail "the opening tune is not as designed"

pressed_at=$(stat -c %s "$E2E_DIR/monitor.raw")
"$PY" "$E2E_HERE/press_key.py" "E5 (3)" || e2e_fail "no key press"
sleep 1
"$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" "$pressed_at" <<'PYEOF' || e2e_fail "the key press"
import sys
sys.path.insert(0, sys.argv[2])
import audio
heard = audio.stretches(audio.read(sys.argv[1], int(sys.argv[3]) // 4 * 4))
audio.warn_dropouts(heard)
if [st.key for st in heard] != [3]:
    sys.exit("FAIL: heard %s after pressing key 3" % heard)
PYEOF

sigterm
quiet_stderr
"$PY" "$E2E_HERE/ini_check.py" "$ini" Position.Width="$width" Position.Height="$height" \
    Font.Name=Arial Options.PlayTunes=1 Options.KeyCount=8 Options.Language=0 \
    || e2e_fail "settings file after SIGTERM"

# Restarts without the tunes, so each start is as quick as it can be.
sed -i 's/^PlayTunes=1/PlayTunes=0/' "$ini"
for run in 1 2 3; do
    e2e_launch
    read -r _ now_width now_height < <("$PY" "$E2E_HERE/wayland.py" window "$E2E_DIR/app.log")
    echo "restart $run: shown after ${E2E_SHOWN_AFTER} s, ${now_width} x ${now_height}"
    sigterm
    quiet_stderr
    [[ "$now_width $now_height" == "$width $height" ]] \
        || e2e_fail "restart $run is $now_width x $now_height, saved was $width x $height"
    "$PY" "$E2E_HERE/ini_check.py" "$ini" Position.Width="$width" Position.Height="$height" \
        || e2e_fail "settings file after restart $run"
done
echo "PASS"
