#!/usr/bin/env bash
# MIDI keyboards in a private PipeWire: a game by ear answered on a MIDI
# keyboard that was there before the program; one that comes later is linked
# too, one that goes away leaves the program playing, the player's unlink
# stands, hostile bytes (and in UMP, hostile packets) sound nothing, and
# turning MIDI input off in the menu removes every link and is kept in the
# settings file. All of it once for each form of keyboard port this
# PipeWire offers: MIDI 1.0 bytes, and from PipeWire 1.4 on UMP with MIDI 1.0
# or MIDI 2.0 packets, as the ALSA sequencer's ports.
#   midi_keyboard.sh PROGRAM MIDI_SOURCE
set -euo pipefail
source "$(dirname "$0")/session.sh"
program=${1:?program}
source_tool=${2:?midi source}
e2e_begin "$program" xvfb pipewire-pulse

# start_source NAME: a MIDI keyboard of the current $form reading lines from $E2E_DIR/NAME.in.
start_source() {
    local name=$1
    mkfifo "$E2E_DIR/$name.in"
    "$source_tool" "$name" "$form" <"$E2E_DIR/$name.in" >"$E2E_DIR/$name.out" 2>&1 &
    e2e_guard $!
    eval "SOURCE_$name=$!"
    # Held open here, so that each writer's close is no end of input.
    eval "exec {fd_$name}>\"\$E2E_DIR/\$name.in\""
}
# send NAME BYTES: returns once the source has sent them in a graph cycle.
send() {
    local before _
    before=$(grep -c . "$E2E_DIR/$1.out" || true)
    echo "$2" >"$E2E_DIR/$1.in"
    for _ in $(seq 200); do
        if (($(grep -c . "$E2E_DIR/$1.out" || true) > before)); then
            tail -n 1 "$E2E_DIR/$1.out" | grep -q '^sent' && return 0
            [[ ${3:-} == may-miss ]] && return 0
            e2e_fail "the source $1 could not send $2"
        fi
        sleep 0.025
    done
    e2e_fail "the source $1 did not answer"
}
# linked NAME: NAME's output port has a link to the program's input.
linked() {
    pw-link -l -o | awk -v port="$1:output" '
        /^[^ ]/ { mine = ($0 == port) }
        mine && /\|-> cantorel:input$/ { found = 1 }
        END { exit !found }'
}
wait_linked() {
    local _
    for _ in $(seq 100); do linked "$1" && return 0; sleep 0.05; done
    return 1
}
# heard_within SECONDS: the stretches heard from now on, as Python sees them.
heard_after() {
    local mark=$1 seconds=$2
    sleep "$seconds"
    "$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" "$mark" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[2])
import audio
print(" ".join(str(s.key) for s in audio.stretches(audio.read(sys.argv[1], int(sys.argv[3])))))
PYEOF
}
mark() { echo $(($(stat -c %s "$E2E_DIR/monitor.raw") / 4 * 4)); }
# play_until_heard NAME BYTES KEY: a new link carries notes some cycles after
# it shows, so the note is played again until it is heard.
play_until_heard() {
    local m _
    for _ in $(seq 10); do
        m=$(mark)
        send "$1" "$2"
        [[ $(heard_after "$m" 0.7) == "$3" ]] && return 0
    done
    return 1
}

ini=$E2E_DIR/app/cantorel.ini
e2e_record

# play_form: the whole round with keyboards of $form, named NAME_FORM.
play_form() {
    local tag=${form//-/_}
    local early=early_$tag late=late_$tag hostile=hostile_$tag m heard bytes
    cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"
    # No MidiInput entry: MIDI input is on.

    start_source "$early"
    e2e_launch
    wait_linked "$early" || e2e_fail "$form: the keyboard there before the program is not linked: $(pw-link -l)"

    CANTOREL_E2E_MIDI=$E2E_DIR/$early.in "$PY" "$E2E_HERE/play_by_ear.py" "$E2E_DIR/monitor.raw" "$E2E_WINDOW" 2 5 \
        || e2e_fail "$form: playing by ear on the MIDI keyboard"

    start_source "$late"
    wait_linked "$late" || e2e_fail "$form: a keyboard plugged in later is not linked: $(pw-link -l)"
    play_until_heard "$late" 903464 3 || e2e_fail "$form: the later keyboard: E3 does not sound key 3" # E3
    m=$(mark)
    send "$late" 904c64 # E6: key 10, hidden with five keys
    send "$late" 903d64 # C#4: a black note
    [[ -z $(heard_after "$m" 0.8) ]] || e2e_fail "$form: a hidden key or a black note sounded"

    local early_pid
    eval "early_pid=\$SOURCE_$early"
    kill "$early_pid"
    wait "$early_pid" 2>/dev/null || true
    sleep 0.3
    linked "$early" && e2e_fail "$form: a vanished keyboard is still linked"
    kill -0 "$E2E_PID" || e2e_fail "$form: the program ended when a keyboard went away"

    pw-link -d "$late:output" cantorel:input || e2e_fail "$form: pw-link could not unlink"
    start_source "$hostile"
    wait_linked "$hostile" || e2e_fail "$form: the third keyboard is not linked"
    play_until_heard "$hostile" 904064 3 || e2e_fail "$form: the third keyboard does not sound"
    linked "$late" && e2e_fail "$form: the program linked again what the player unlinked"

    m=$(mark)
    for bytes in 803c40 903c00 b07b00c005 903d40 f07e903c40f7 f8fafcfe 90 3c403e40 f4f5f9fd \
        ff90ff3c9040 e0000090 f0; do
        send "$hostile" "$bytes"
    done
    if [[ $form != bytes ]]; then
        # Masked to 7 bits the first three would be keys 5, 2 and 2; a MIDI
        # 2.0 note-on cut short must not take the next event for its
        # velocity; a data packet is skipped whole.
        for bytes in 289dabab 20903ec0 4090be00,80000000 20903e00 40903e00,0000ffff 40903e00 20803d40 \
            50903e40,20903e40,20903e40,20903e40; do
            send "$hostile" "ump $bytes"
        done
    fi
    sleep 0.2
    kill -0 "$E2E_PID" || e2e_fail "$form: the program ended on hostile bytes"
    heard=$(heard_after "$m" 0.8)
    # f07e903c40f7: the status byte 90 ends the SysEx, so that much is a note-on for key 1.
    [[ $heard == 1 ]] || e2e_fail "$form: hostile bytes: heard '$heard', wanted key 1 alone"

    # Options > MIDI keyboard > Play on MIDI keyboards: off.
    xdotool windowfocus --sync "$E2E_WINDOW"
    xdotool key --delay 150 alt+o m p
    for _ in $(seq 60); do pw-link -l | grep -q cantorel:input || break; sleep 0.05; done
    pw-link -l | grep -q cantorel:input && e2e_fail "$form: MIDI input off, but still linked: $(pw-link -l)"
    m=$(mark)
    send "$hostile" 904064 may-miss # unlinked, it may have nowhere to send
    [[ -z $(heard_after "$m" 0.8) ]] || e2e_fail "$form: MIDI input off, but a note sounded"

    kill -TERM "$E2E_PID"
    e2e_wait_exit 10 || e2e_fail "$form: the program did not end on SIGTERM"
    [[ $E2E_STATUS == 0 ]] || e2e_fail "$form: exit status $E2E_STATUS after SIGTERM"
    "$PY" "$E2E_HERE/ini_check.py" "$ini" Options.MidiInput=0 Options.KeyCount=5 || e2e_fail "$form: settings file"

    local pid
    for name in "$late" "$hostile"; do
        eval "pid=\$SOURCE_$name"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
}

forms=$("$source_tool" --forms) || e2e_fail "the MIDI source knows no forms"
for form in $forms; do
    play_form
    echo "$form: PASS"
done
echo "PASS"
