"""Plays the running program by ear: Start, listen to the melody on the
sound server's monitor, press the keys heard, for ROUNDS rounds; then a
wrong note, which must bring up "Game over" as a dialog of the main window.

    play_by_ear.py RECORDING MAIN_WINDOW_ID ROUNDS KEY_COUNT [hear-again]

With hear-again, F5 after the box is dismissed must play the lost game's
melody again and then the wrong key, each note a game note long.

With CANTOREL_E2E_MIDI naming the input of a MIDI source (tests/support/
midi_source_main.cpp), the keys are played on that MIDI keyboard instead of
the digits: each in another octave, each followed by its note-off. With
CANTOREL_E2E_VOICE naming a sink whose monitor is the program's microphone,
the keys are sung into it by a synthetic voice, each in another octave.
"""
import os
import subprocess
import sys
import time

import audio

HERE = os.path.dirname(os.path.abspath(__file__))
NOTE_UNITS = 3
LEAD_IN_UNITS = 2
NOTE_S = NOTE_UNITS * audio.UNIT_S
# The recording must run on this long after a note for the note to count as over.
QUIET_S = 0.15


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True)


def digit(k):
    return str(k % 10)


MIDI = os.environ.get("CANTOREL_E2E_MIDI")
VOICE = os.environ.get("CANTOREL_E2E_VOICE")
WHITE_NOTES = [60, 62, 64, 65, 67, 69, 71, 72, 74, 76]
presses = 0


def press(*keys):
    """Plays the keys as the player would: digits, or notes on the MIDI keyboard."""
    global presses
    if VOICE:
        sing(keys)
        return
    if not MIDI:
        key(*[digit(k) for k in keys])
        return
    with open(MIDI, "w") as f:
        for k in keys:
            note = WHITE_NOTES[k - 1]
            if k <= 7:
                note += (-12, 0, 24)[presses % 3]  # an octave down, as written, two up (one up is keys 8 ... 10)
            presses += 1
            f.write("90%02x64\n80%02x40\n" % (note, note))


# A sung note is held a little longer than the game's note, then a breath:
# the game's own tone of each press, and its tail, are over before the next.
SUNG_S, BREATH_S = 0.6, 0.45
singers = []


def sing(keys):
    """Sings the keys into the microphone's sink, as a voice does: harmonics,
    vibrato, a soft attack and release; octaves down and up in turn."""
    global presses
    import numpy as np
    import wave
    rate = audio.RATE
    parts = [np.zeros(int(0.2 * rate))]
    for k in keys:
        octave = (-1, 0, -2)[presses % 3] if k <= 7 else (-1, 0)[presses % 2]
        presses += 1
        f0 = audio.KEY_HZ[k - 1] * 2.0 ** octave
        t = np.arange(int(SUNG_S * rate)) / rate
        f = f0 * 2.0 ** (0.2 / 12 * np.sin(2 * np.pi * 5.5 * t))  # 20 cents of vibrato
        phase = 2 * np.pi * np.cumsum(f) / rate
        tone = sum(np.sin(h * phase) / h for h in range(1, 6))
        envelope = np.minimum(1.0, np.minimum(t / 0.03, (SUNG_S - t) / 0.05))
        parts += [0.25 * tone / 2.3 * envelope, np.zeros(int(BREATH_S * rate))]
    samples = (np.concatenate(parts) * 32767).astype("<i2")
    path = os.path.join(os.path.dirname(os.path.abspath(VOICE_WAV)), "sung-%d.wav" % presses)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())
    singers.append(subprocess.Popen(["paplay", "--device=" + VOICE, path]))


VOICE_WAV = os.environ.get("CANTOREL_E2E_VOICE_DIR", "/tmp") + "/sung.wav"


class Ear:
    def __init__(self, path):
        self.path = path

    def mark(self):
        """A place in the recording to listen from."""
        return os.path.getsize(self.path) // 4 * 4

    def listen(self, mark, notes, timeout):
        """Stretches heard since `mark` once `notes` game notes have sounded and ended."""
        deadline = time.monotonic() + timeout
        while True:
            samples = audio.read(self.path, mark)
            heard = audio.stretches(samples)
            if len(audio.notes_of(heard, NOTE_UNITS)) >= notes and heard:
                if len(samples) / audio.RATE - heard[-1].end >= QUIET_S:
                    return heard
            if time.monotonic() > deadline:
                fail("waited for %d notes, heard %s" % (notes, heard))
            time.sleep(0.05)


def window_ids():
    out = subprocess.run([sys.executable, os.path.join(HERE, "x11.py"), "windows"],
                         check=True, capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def check_lengths(heard, what):
    for st in heard:
        n = max(1, round(st.length / NOTE_S))
        if abs(st.length - n * NOTE_S) > 0.25 * NOTE_S:
            fail("%s: %s is not a whole number of %d-unit notes" % (what, st, NOTE_UNITS))
        if st.key is None:
            fail("%s: %s is no key's pitch" % (what, st))


def main(recording, main_window, rounds, key_count, hear_again=False):
    ear = Ear(recording)
    mark = ear.mark()
    key("F2")
    melody = audio.notes_of(ear.listen(mark, 1, 5), NOTE_UNITS)
    if len(melody) != 1:
        fail("the first round has one note, heard %s" % melody)
    print("round 1 melody", melody)

    for n in range(1, rounds + 1):
        mark = ear.mark()
        # All at once: the keys after the first queue up behind it.
        press(*melody)
        heard = ear.listen(mark, 2 * n + 1, 10 + 3 * n)
        check_lengths(heard, "round %d" % n)
        # First the player's notes, then, after the lead-in, the next melody.
        mine, count = [], 0
        while count < n:
            mine.append(heard.pop(0))
            count = len(audio.notes_of(mine, NOTE_UNITS))
        if audio.notes_of(mine, NOTE_UNITS) != melody:
            fail("round %d: pressed %s, heard %s" % (n, melody, mine))
        lead_in = heard[0].start - mine[-1].end
        if abs(lead_in - LEAD_IN_UNITS * audio.UNIT_S) > 0.25 * LEAD_IN_UNITS * audio.UNIT_S:
            fail("round %d: %.0f ms between the last note and the next melody" % (n, lead_in * 1000))
        following = audio.notes_of(heard, NOTE_UNITS)
        print("round %d: lead-in %.0f ms, next melody %s" % (n, lead_in * 1000, following))
        if len(following) != n + 1 or following[:n] != melody:
            fail("round %d: the next melody %s does not add one note to %s" % (n, following, melody))
        if any(k > key_count for k in following):
            fail("melody %s uses keys beyond the %d in play" % (following, key_count))
        melody = following

    # A wrong first note; it is judged when its three units are over.
    wrong = 1 if melody[0] != 1 else 2
    before = window_ids()
    pressed = time.monotonic()
    press(wrong)
    while True:
        now = window_ids()
        if len(now) > len(before):
            break
        if time.monotonic() - pressed > 5:
            fail("no Game over box after a wrong note")
        time.sleep(0.02)
    waited = time.monotonic() - pressed
    if waited < 0.8 * NOTE_S:
        fail("Game over after %.0f ms, before the wrong note was over" % (waited * 1000))
    box = [w for w in now if w not in before][0]
    owner = subprocess.run([sys.executable, os.path.join(HERE, "x11.py"), "transient-for", str(box)],
                           check=True, capture_output=True, text=True).stdout.strip()
    if int(owner) != main_window:
        fail("the Game over box belongs to %s, not to the main window %d" % (owner, main_window))
    print("Game over box %#x after %.0f ms" % (box, waited * 1000))

    # Nothing plays behind the box (once the wrong note's last samples are through).
    time.sleep(0.1)
    mark = ear.mark()
    time.sleep(0.5)
    behind = audio.stretches(audio.read(recording, mark))
    if behind:
        fail("sound behind the Game over box: %s" % behind)

    key("Return")
    deadline = time.monotonic() + 5
    while window_ids() != [main_window]:
        if time.monotonic() > deadline:
            fail("the Game over box stayed: %s" % window_ids())
        time.sleep(0.02)
    # With no window manager the focus does not come back by itself.
    subprocess.run(["xdotool", "windowfocus", "--sync", str(main_window)], check=True)

    if hear_again:
        # The melody that was lost, then the key pressed instead of its first note.
        mark = ear.mark()
        key("F5")
        again = ear.listen(mark, len(melody) + 1, 10 + len(melody))
        check_lengths(again, "heard again")
        print("heard again:", audio.notes_of(again, NOTE_UNITS))
        if audio.notes_of(again, NOTE_UNITS) != melody + [wrong]:
            fail("Hear it again played %s, not the melody %s and then the wrong key %d" % (again, melody, wrong))

    # Back to free play: a key sounds at once and nothing follows it.
    mark = ear.mark()
    press(wrong)
    ear.listen(mark, 1, 5)
    time.sleep(0.5)
    free = audio.stretches(audio.read(recording, mark))
    if audio.notes_of(free, NOTE_UNITS) != [wrong]:
        fail("free play after Game over: pressed %d, heard %s" % (wrong, free))
    audio.warn_dropouts(audio.stretches(audio.read(recording)))
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6) or sys.argv[5:] not in ([], ["hear-again"]):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), len(sys.argv) == 6))
