#!/usr/bin/env bash
# The piano chosen in the settings file, and what it needs cannot be had:
# FluidSynth's library broken (an empty file of its name found first), the
# SoundFont missing, unreadable, corrupt, a directory or a FIFO. One line on
# stderr names the file and the reason; the game plays on in the square
# voice; the close keeps Voice=2 and the SoundFont for the next start.
# KIND square checks the other side: the square voice chosen, the piano's
# library is never mapped and its SoundFont never opened.
#   piano_failure.sh PROGRAM KIND
set -euo pipefail
source "$(dirname "$0")/session.sh"
kind=${2:?kind}
e2e_begin "${1:?program}"
ini=$E2E_DIR/app/cantorel.ini
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"
font=$E2E_DIR/piano.sf2
good=/usr/share/sounds/sf2/TimGM6mb.sf2
broken=
voice=2
case $kind in
    library)
        [[ -r $good ]] || e2e_skip "timgm6mb-soundfont is not installed"
        font=$good
        mkdir "$E2E_DIR/broken"
        : >"$E2E_DIR/broken/libfluidsynth.so.3"
        broken=$E2E_DIR/broken
        reason="[^;]*libfluidsynth\.so\.3: [^;]*" ;;
    missing) reason="No such file or directory" ;;
    unreadable)
        # Root reads a file of mode 000 all the same.
        ((EUID != 0)) || e2e_skip "run as root, who reads every file"
        printf 'RIFF\0\0\0\0sfbk' >"$font"
        chmod 000 "$font"
        reason="Permission denied" ;;
    corrupt)
        { printf 'RIFF\377\377\0\0sfbkLIST'; head -c 200 /dev/zero; } >"$font"
        reason="a damaged SoundFont.*" ;;
    directory) mkdir "$font"; reason="a directory, not a file" ;;
    fifo) mkfifo "$font"; reason="a FIFO, not a file" ;;
    square)
        [[ -r $good ]] || e2e_skip "timgm6mb-soundfont is not installed"
        font=$good
        voice=0 ;;
    *) e2e_fail "no failure called $kind" ;;
esac
# The MIDI input has lines of its own to say without PipeWire: off.
printf 'MidiInput=0\nVoice=%s\nVolume=100\nSoundFont=%s\n' "$voice" "$font" >>"$ini"

e2e_record
if [[ -n $broken ]]; then
    LD_LIBRARY_PATH=$broken e2e_launch
else
    e2e_launch
fi
if [[ $kind != square ]]; then
    for _ in $(seq 100); do
        grep -q . "$E2E_DIR/app.log" && break
        sleep 0.1
    done
fi
start=$(stat -c %s "$E2E_DIR/monitor.raw")
xdotool key --window "$E2E_WINDOW" 3
sleep 1
"$PY" - "$E2E_DIR/monitor.raw" "$start" "$E2E_HERE" <<'PYEOF' || e2e_fail "the game does not play in the square voice"
import sys
sys.path.insert(0, sys.argv[3])
import audio
import numpy as np
samples = audio.read(sys.argv[1], int(sys.argv[2]) // 4 * 4)
heard = [s for s in audio.stretches(samples) if s.key == 3 and s.length > 0.05]
if not heard:
    sys.exit("FAIL: key 3 not heard: %s" % audio.stretches(samples))
s = heard[0]
tone = np.abs(samples[int(s.start * audio.RATE) + 48:int(s.end * audio.RATE) - 48])
# A square wave sits at its amplitude nearly all the time.
if np.mean(tone > 0.8 * tone.max()) < 0.9:
    sys.exit("FAIL: key 3 is not the square voice")
PYEOF
if [[ $kind == square ]]; then
    ! grep -q libfluidsynth "/proc/$E2E_PID/maps" || e2e_fail "FluidSynth is mapped with the square voice"
    ! ls -l "/proc/$E2E_PID/fd" 2>/dev/null | grep -q '\.sf2' || e2e_fail "a SoundFont is open with the square voice"
fi

kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM: $(cat "$E2E_DIR/app.log")"
said=$(grep -c . "$E2E_DIR/app.log" || true)
if [[ $kind == square ]]; then
    [[ $said == 0 ]] || e2e_fail "expected nothing on stderr: $(cat "$E2E_DIR/app.log")"
else
    grep -q "^cantorel: the piano cannot use the SoundFont $font: $reason; the square voice plays instead\.$" \
        "$E2E_DIR/app.log" || e2e_fail "no line naming $font and why: $(cat "$E2E_DIR/app.log")"
    [[ $said == 1 ]] || e2e_fail "expected one line on stderr: $(cat "$E2E_DIR/app.log")"
fi
"$PY" "$E2E_HERE/ini_check.py" "$ini" Options.Voice=$voice "Options.SoundFont=$font" Options.KeyCount=5 \
    || e2e_fail "settings file after SIGTERM"
echo "PASS"
