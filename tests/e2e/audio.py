"""What the sound server played, from a recording of its monitor.

The recording is raw mono float32 at 48 kHz. A tone is found by its upward
zero crossings: one per period of the square wave, so each period gives a
pitch, and a run of periods of one pitch is one sounding stretch.

    audio.py check-opening-tune RECORDING    the start-up tune, or exit 1
"""
import sys

import numpy as np

RATE = 48000
# Keys 1 ... 10: C major from C5.
KEY_HZ = [523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319]
UNIT_S = 0.140  # at speed 12
# Silences inside a note up to this long are dropouts, not a new note.
MAX_DROPOUT_S = 0.050
DROPOUT_S = 0.001


def read(path, start_byte=0):
    with open(path, "rb") as f:
        f.seek(start_byte)
        data = f.read()
    data = data[: len(data) // 4 * 4]
    return np.frombuffer(data, dtype="<f4")


class Stretch:
    """One pitch sounding, in seconds from the recording's start; `dropouts`
    lists the lengths of short silences inside it."""

    def __init__(self, start, end, hz, dropouts=()):
        self.start, self.end, self.hz = start, end, hz
        self.key = key_of(hz)
        self.dropouts = list(dropouts)

    @property
    def length(self):
        return self.end - self.start

    def __repr__(self):
        text = "%.3f-%.3f s %.1f Hz key %s" % (self.start, self.end, self.hz, self.key)
        if self.dropouts:
            text += " dropouts %s ms" % ["%.1f" % (d * 1000) for d in self.dropouts]
        return text


def key_of(hz):
    best = min(range(len(KEY_HZ)), key=lambda i: abs(KEY_HZ[i] - hz))
    return best + 1 if abs(KEY_HZ[best] - hz) < KEY_HZ[best] * 0.02 else None


def stretches(samples, offset_s=0.0):
    """Runs of equal periods; a gap longer than two periods is silence."""
    s = samples.astype(np.float64)
    if len(s) < 2:
        return []
    i = np.nonzero((s[:-1] < 0) & (s[1:] >= 0))[0]
    if len(i) < 2:
        return []
    # Crossing instants to a fraction of a sample.
    t = (i + (-s[i]) / (s[i + 1] - s[i])) / RATE
    periods = np.diff(t)
    found = []
    begin = 0
    for j in range(1, len(periods) + 1):
        if j < len(periods):
            ref = np.median(periods[max(begin, j - 8):j])
            if abs(periods[j] - ref) < ref * 0.03:
                continue
        run = periods[begin:j]
        if len(run) >= 5:  # a crossing at a pitch change belongs to no note
            start, end = t[begin], t[j]
            hz = len(run) / (end - start)
            found.append(Stretch(offset_s + start, offset_s + end + 1 / hz, hz))
        begin = j
    # A stretch broken by a moment of silence (the stream ran dry) or a
    # stray period is one note; a silence as long as a note divides notes.
    merged = []
    for st in found:
        prev = merged[-1] if merged else None
        gap = st.start - prev.end if prev else None
        if prev and prev.key == st.key and st.key is not None and gap < MAX_DROPOUT_S:
            sounding = prev.length - sum(prev.dropouts) + st.length
            hz = (prev.hz * (prev.length - sum(prev.dropouts)) + st.hz * st.length) / sounding
            dropouts = prev.dropouts + ([gap] if gap > DROPOUT_S else []) + st.dropouts
            merged.append(Stretch(prev.start, st.end, hz, dropouts))
            merged.pop(-2)
        else:
            merged.append(st)
    return merged


def dropouts(stretches_):
    return [d for st in stretches_ for d in st.dropouts]


def notes_of(stretches_, units, unit_s=UNIT_S):
    """Keys of game notes (each `units` long): a stretch of one key may hold several."""
    keys = []
    for st in stretches_:
        n = max(1, int(round(st.length / (units * unit_s))))
        keys += [st.key] * n
    return keys


def warn_dropouts(stretches_):
    # The sound device's business, not the game's: reported, not judged here.
    gaps = dropouts(stretches_)
    if gaps:
        print("WARNING: %d dropout(s) in the sound: %s ms"
              % (len(gaps), ", ".join("%.1f" % (g * 1000) for g in gaps)))


def check_opening_tune(path):
    expected_keys = [1, 2, 3, 4, 5, 6, 7, 8]
    expected_units = [2, 1, 1, 1, 1, 1, 1, 3]
    heard = stretches(read(path))
    for st in heard:
        print("heard", st)
    warn_dropouts(heard)
    problems = []
    if [st.key for st in heard] != expected_keys:
        problems.append("keys %s, expected %s" % ([st.key for st in heard], expected_keys))
    else:
        for n, (st, units) in enumerate(zip(heard, expected_units), 1):
            want_hz = KEY_HZ[n - 1]
            if abs(st.hz - want_hz) > 3:
                problems.append("note %d: %.1f Hz, expected %d" % (n, st.hz, want_hz))
            if abs(st.length - units * UNIT_S) > 0.25 * units * UNIT_S:
                problems.append("note %d: %.0f ms, expected %d units of %.0f ms"
                                % (n, st.length * 1000, units, UNIT_S * 1000))
        # Each note starts where the one before it stops.
        for a, b in zip(heard, heard[1:]):
            if b.start - a.end > MAX_DROPOUT_S:
                problems.append("a gap of %.0f ms before %s" % ((b.start - a.end) * 1000, b))
    for p in problems:
        print("FAIL:", p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "check-opening-tune":
        sys.exit(check_opening_tune(sys.argv[2]))
    sys.exit(__doc__)
