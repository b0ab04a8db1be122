#!/usr/bin/env bash
# The MIDI keyboard submenu as a screen reader reads it, through AT-SPI:
# keyboards by the name the desktop shows, two of one model told apart by a
# number, and the list following a keyboard that goes away while it is open.
#   midi_menu_a11y.sh PROGRAM MIDI_SOURCE
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/atspi.sh"
program=${1:?program}
source_tool=${2:?midi source}
e2e_atspi_require
e2e_begin "$program" xvfb pipewire-pulse
e2e_atspi_begin
cp "$E2E_HERE/fixtures/five_keys.ini" "$E2E_DIR/app/cantorel.ini"

# start_source NODE_NAME DESCRIPTION: a keyboard that waits for the end of its input.
start_source() {
    mkfifo "$E2E_DIR/$1.in"
    "$source_tool" "$1" bytes "$2" <"$E2E_DIR/$1.in" >"$E2E_DIR/$1.out" 2>&1 &
    e2e_guard $!
    eval "SOURCE_$1=$!"
    eval "exec {fd_$1}>\"\$E2E_DIR/\$1.in\""
}
linked() {
    pw-link -l -o | awk -v port="$1:output" '
        /^[^ ]/ { mine = ($0 == port) }
        mine && /\|-> cantorel:input$/ { found = 1 }
        END { exit !found }'
}
# One at a time, so that which of the two is numbered does not depend on a race.
wait_linked() {
    local _
    for _ in $(seq 400); do linked "$1" && return 0; sleep 0.05; done
    e2e_fail "the keyboard $1 is not linked: $(pw-link -l)"
}

e2e_launch
start_source kbd_a "Keystation 49"
wait_linked kbd_a
start_source kbd_b "Keystation 49"
wait_linked kbd_b
start_source kbd_c "Oxygen 25"
wait_linked kbd_c

# The reader opens the submenu, checks its lines, and says when to unplug kbd_a.
coproc READER { "$PY" "$E2E_HERE/midi_menu_a11y.py" "$E2E_WINDOW" 2>&1; }
reader_pid=$READER_PID
while IFS= read -r line <&"${READER[0]}"; do
    echo "$line"
    if [[ $line == "unplug kbd_a" ]]; then
        kill "$SOURCE_kbd_a"
        wait "$SOURCE_kbd_a" 2>/dev/null || true
        echo "unplugged" >&"${READER[1]}"
    fi
done
wait "$reader_pid" || e2e_fail "the MIDI keyboard submenu"
kill -0 "$E2E_PID" || e2e_fail "the program ended when a keyboard went away"
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
echo "PASS"
