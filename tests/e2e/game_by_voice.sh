#!/usr/bin/env bash
# A game played by voice on a private PipeWire: the melody heard at the
# sink's monitor, sung back into the microphone (a null sink "mic" whose
# monitor is the default source), two rounds, then a wrong note and "Game
# over". Then the game's own tones are played into the microphone as a
# speaker beside it would: they press no key. SIGTERM ends it, and the
# option is kept.
#   game_by_voice.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}" xvfb pipewire-pulse
command -v paplay >/dev/null || e2e_skip "paplay is not installed"
ini=$E2E_DIR/app/cantorel.ini
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"
printf 'MidiInput=0\nVoice=0\nVolume=100\nSoundFont=\nMicrophone=1\n' >>"$ini"

pactl load-module module-null-sink sink_name=mic format=float32le rate=48000 channels=1 >/dev/null \
    || e2e_fail "no microphone sink"
pactl set-default-source mic.monitor
pactl set-default-sink cantorel_null

e2e_record
e2e_launch
# Listening once the server lists the program's capture stream.
for _ in $(seq 100); do
    [[ -n $(pactl list short source-outputs) ]] && break
    sleep 0.1
done
[[ -n $(pactl list short source-outputs) ]] || e2e_fail "the program does not listen: $(cat "$E2E_DIR/app.log")"

CANTOREL_E2E_VOICE=mic CANTOREL_E2E_VOICE_DIR=$E2E_DIR "$PY" "$E2E_HERE/play_by_ear.py" \
    "$E2E_DIR/monitor.raw" "$E2E_WINDOW" 2 5 || e2e_fail "playing by voice"

# The game's own tones into the microphone, as from a speaker next to it.
pactl load-module module-loopback source=cantorel_null.monitor sink=mic latency_msec=30 >/dev/null \
    || e2e_fail "no loopback"
sleep 0.5
"$PY" - "$E2E_DIR/monitor.raw" "$E2E_HERE" <<'PYEOF' || e2e_fail "the game heard itself"
import os, subprocess, sys, time
sys.path.insert(0, sys.argv[2])
import audio
path = sys.argv[1]


def mark():
    return os.path.getsize(path) // 4 * 4


def heard_since(m, wait):
    time.sleep(wait)
    return audio.notes_of(audio.stretches(audio.read(path, m)), 3)


def digit(k):
    subprocess.run(["xdotool", "key", str(k)], check=True)


# A new game; the melody is played (the game takes no key then), and the
# player's note by its digit gives the next round's two.
m = mark()
subprocess.run(["xdotool", "key", "F2"], check=True)
first = heard_since(m, 2.5)
if len(first) != 1:
    sys.exit("FAIL: the first round's one note, heard %s" % first)
m = mark()
digit(first[0])
both = heard_since(m, 3.5)
if len(both) != 3 or both[:2] != first * 2:
    sys.exit("FAIL: pressed %s, heard %s" % (first, both))
melody = both[1:]
# Its first note by its digit, sounding into the microphone: were it heard
# as sung, it would be played again as the next note.
m = mark()
digit(melody[0])
mine = heard_since(m, 3)
if mine != melody[:1]:
    sys.exit("FAIL: pressed %d of %s, heard %s" % (melody[0], melody, mine))
print("the game's own tones pressed no key:", melody, mine)
PYEOF

kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM"
grep -q "microphone" "$E2E_DIR/app.log" && e2e_fail "a word about the microphone: $(cat "$E2E_DIR/app.log")"
"$PY" "$E2E_HERE/ini_check.py" "$ini" Options.KeyCount=5 Options.Microphone=1 || e2e_fail "settings file after SIGTERM"
echo "PASS"
