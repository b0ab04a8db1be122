#!/usr/bin/env bash
# Dialogs of a fixed size offer neither maximising nor resizing. On X11 the
# window manager (openbox) says what it lets be done to each, and a request
# to maximise leaves it as it was; the main window, which may be resized,
# can be maximised. On Wayland the compositor is told a minimum size equal
# to the maximum.
#   fixed_dialogs.sh PROGRAM openbox|weston
set -euo pipefail
source "$(dirname "$0")/session.sh"
desktop=${2:?openbox or weston}
if [[ $desktop == weston ]]; then
    source "$(dirname "$0")/atspi.sh"
    e2e_atspi_require
fi
e2e_begin "${1:?program}" "$desktop"
cp "$E2E_HERE/fixtures/five_keys.ini" "$E2E_DIR/app/cantorel.ini"

if [[ $desktop == weston ]]; then
    e2e_atspi_begin
    e2e_launch
    # The button's action returns only once its dialog closes.
    "$PY" "$E2E_HERE/press_key.py" Settings >/dev/null 2>&1 &
    e2e_guard $!
    limits=
    for _ in $(seq 100); do
        limits=$("$PY" "$E2E_HERE/wayland.py" size-limits "$E2E_DIR/app.log" | head -n 1)
        [[ -n $limits ]] && break
        sleep 0.05
    done
    read -r _ min_w min_h _ max_w max_h <<<"${limits:-min 0 0 max 0 0}"
    [[ -n $limits ]] || e2e_fail "no dialog came up for the Settings button"
    ((min_w > 0 && min_h > 0)) && [[ "$min_w $min_h" == "$max_w $max_h" ]] \
        || e2e_fail "the settings dialog may be resized: $limits"
    echo "settings dialog: $limits"
    echo "PASS"
    exit 0
fi

e2e_launch
main_actions=$("$PY" "$E2E_HERE/x11.py" allowed-actions "$E2E_WINDOW")
[[ " $main_actions " == *" MAXIMIZE_HORZ "* ]] || e2e_fail "the main window cannot be maximised: $main_actions"

# Each dialog by the keys that open it.
for dialog in "settings:F3" "rules:F1" "about:alt+h a"; do
    name=${dialog%%:*}
    xdotool windowfocus --sync "$E2E_WINDOW"
    for k in ${dialog#*:}; do
        xdotool key "$k"
        sleep 0.2
    done
    id=$("$PY" "$E2E_HERE/x11.py" wait-dialog 10) || e2e_fail "no $name dialog"
    actions=$("$PY" "$E2E_HERE/x11.py" allowed-actions "$id")
    for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
        [[ " $actions " != *" $action "* ]] || e2e_fail "the $name dialog allows $action: $actions"
    done
    before=$("$PY" "$E2E_HERE/x11.py" outer "$id")
    "$PY" "$E2E_HERE/x11.py" maximize "$id"
    sleep 0.3
    after=$("$PY" "$E2E_HERE/x11.py" outer "$id")
    [[ $after == "$before" ]] || e2e_fail "the $name dialog went from $before to $after when asked to maximise"
    echo "$name dialog: $actions"
    xdotool key Escape
    for _ in $(seq 100); do
        "$PY" "$E2E_HERE/x11.py" wait-dialog 0 >/dev/null || break
        sleep 0.05
    done
done
echo "PASS"
