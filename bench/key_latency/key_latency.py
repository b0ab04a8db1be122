"""Key press to the first sample at the sound server, through the real
window: presses digits with XTest and finds each key's note on the null
sink's monitor. Run by key_latency.sh, which provides the X server, the
sound server and the running program.

    key_latency.py WINDOW_ID PRESSES [BACKEND]

Both ends are read on CLOCK_MONOTONIC in this one process. A press is
stamped midway between the XTest request and the return of the XSync that
confirms the server has taken it. A recorded frame is put on the same clock
by the fragments around it: parec hands over 1 ms fragments, each arriving
after its last frame was made, so the lower envelope of (arrival - frames
so far) over the nearby fragments places the frames on a steady timeline,
late by the quickest hand-over from the server through parec to here (not
measured; it cannot be negative). The envelope is local, not one over the
whole run as in tone_latency: while a playback stream is connected the
monitor delivers a few hundred ppm more frames than the clock passes, which
over a minute adds up to ms.
"""
import os
import random
import subprocess
import sys
import threading
import time

import numpy as np
from Xlib import X, XK, display
from Xlib.ext import xtest

# The helpers' folder is not ours to leave bytecode in.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import audio  # noqa: E402

RATE = audio.RATE
FRAGMENT = 48  # frames: 1 ms
NOTE_S = 3 * audio.UNIT_S
HOLD_S = 0.060
# Silence after a note stays well under the device's 1 s before it closes
# the stream, as in a game played briskly; the random part keeps the presses
# from locking onto the server's period.
SPACING_S = (0.60, 0.90)
# The same keys after more than a second of silence: each reopens the stream.
REOPEN_PRESSES = 5
REOPEN_SPACING_S = (2.1, 2.3)
QUIET_FRAMES = RATE // 100  # 10 ms of silence before an onset
THRESHOLD = 1e-4
SEARCH_S = 0.300  # an onset this long after its press at most
# Long enough to hold many quick hand-overs, short for the frames' drift.
ENVELOPE_S = 0.100


class Recorder:
    def __init__(self):
        self.proc = subprocess.Popen(
            ["parec", "--raw", "--format=float32le", "--rate=%d" % RATE, "--channels=1",
             "--latency-msec=1", "-d", "cantorel_null.monitor"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.chunks = []
        self.bytes = 0
        self.arrivals = []  # (monotonic s, frames so far) per fragment
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        fd = self.proc.stdout.fileno()
        while True:
            data = os.read(fd, 65536)
            now = time.monotonic()
            if not data:
                return
            self.chunks.append(data)
            self.bytes += len(data)
            self.arrivals.append((now, self.bytes // 4))

    def wait_flowing(self, seconds=0.2):
        deadline = time.monotonic() + 10
        while self.bytes < seconds * RATE * 4:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                sys.exit("parec records nothing")
            time.sleep(0.01)

    def stop(self):
        self.proc.terminate()
        self.thread.join(5)
        self.proc.wait()
        data = b"".join(self.chunks)
        a = np.array(self.arrivals)
        self.arrival_s, self.frames_so_far = a[:, 0], a[:, 1]
        return np.frombuffer(data[: len(data) // 4 * 4], dtype="<f4")

    def frame_time(self, frame):
        """When FRAME was made, from the fragments within ENVELOPE_S of its own."""
        k = min(np.searchsorted(self.frames_so_far, frame, side="right"), len(self.arrival_s) - 1)
        t = self.arrival_s
        near = slice(np.searchsorted(t, t[k] - ENVELOPE_S), np.searchsorted(t, t[k] + ENVELOPE_S))
        origin = np.min(t[near] - self.frames_so_far[near] / RATE)
        return origin + frame / RATE


def onsets(x):
    """Frames where sound begins after QUIET_FRAMES of silence."""
    loud = np.nonzero(np.abs(x) > THRESHOLD)[0]
    if len(loud) == 0:
        return np.array([], dtype=int)
    gaps = np.diff(loud, prepend=-QUIET_FRAMES - 1)
    return loud[gaps > QUIET_FRAMES]


class Keyboard:
    def __init__(self, window_id):
        self.d = display.Display()
        if not self.d.has_extension("XTEST"):
            sys.exit("the X server has no XTEST")
        self.window = self.d.create_resource_object("window", window_id)
        self.codes = [self.d.keysym_to_keycode(XK.string_to_keysym(str(k))) for k in range(1, 9)]

    def press(self, key):
        """Sends the key down; returns when it was sent and when XSync came back."""
        code = self.codes[key - 1]
        before = time.monotonic()
        xtest.fake_input(self.d, X.KeyPress, code)
        self.d.sync()
        after = time.monotonic()
        return before, after

    def release(self, key):
        xtest.fake_input(self.d, X.KeyRelease, self.codes[key - 1])
        self.d.sync()

    def has_focus(self):
        return self.d.get_input_focus().focus.id == self.window.id


def sleep_until(t):
    while True:
        left = t - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, 0.002) if left < 0.005 else left - 0.003)


def play(keyboard, count, spacing, rng, presses):
    t = time.monotonic() + rng.uniform(*spacing)
    for i in range(count):
        key = len(presses) % 8 + 1
        sleep_until(t)
        before, after = keyboard.press(key)
        presses.append((key, before, after))
        sleep_until(before + HOLD_S)
        keyboard.release(key)
        t = before + rng.uniform(*spacing)
    sleep_until(t)


def measure(presses, x, rec):
    """Per press: latency ms, sync round trip ms, key heard; None where nothing was heard."""
    found = onsets(x)
    times = np.array([rec.frame_time(f) for f in found])
    rows = []
    for key, before, after in presses:
        stamp = (before + after) / 2
        later = np.nonzero((times >= before) & (times < before + SEARCH_S))[0]
        if len(later) == 0:
            rows.append(None)
            continue
        start = found[later[0]]
        heard = audio.stretches(x[start:start + int(NOTE_S * RATE)])
        heard_key = heard[0].key if heard else None
        rows.append(((times[later[0]] - stamp) * 1000, (after - before) * 1000, key, heard_key))
    return rows, len(found)


BACKEND = "-"


def summary(label, rows):
    good = [r for r in rows if r is not None]
    if not good:
        print("%-15s %-30s nothing heard" % (BACKEND, label))
        return None
    ms = np.array([r[0] for r in good])
    print("%-15s %-30s %4d/%-4d %8.2f %8.2f %8.2f %8.2f %8.2f"
          % (BACKEND, label, len(good), len(rows), ms.mean(), np.median(ms), ms.min(), ms.max(), ms.max() - ms.min()))
    return ms


def main(window_id, count):
    keyboard = Keyboard(window_id)
    if not keyboard.has_focus():
        sys.exit("the window does not have the keyboard focus")
    rng = random.Random(11)
    rec = Recorder()
    rec.wait_flowing()
    # The program's stream is closed by now (1 s of silence since start-up).
    time.sleep(1.2)
    presses = []
    play(keyboard, 1, (0.1, 0.1), rng, presses)
    play(keyboard, count, SPACING_S, rng, presses)
    time.sleep(1.0)
    play(keyboard, REOPEN_PRESSES, REOPEN_SPACING_S, rng, presses)
    time.sleep(NOTE_S + 0.2)
    x = rec.stop()
    rows, onset_count = measure(presses, x, rec)

    first, brisk, reopened = rows[:1], rows[1:1 + count], rows[1 + count:]
    print("%d presses of digits 1-8 by XTest, %.0f-%.0f ms apart (the tone stream stays open), then %d more "
          "after %.1f s of silence (each reopens it), and one first press after start-up"
          % (count, SPACING_S[0] * 1000, SPACING_S[1] * 1000, REOPEN_PRESSES, REOPEN_SPACING_S[0] - NOTE_S))
    print("latency in ms from the key press at the X server to the first sample at the server's monitor")
    print("%-15s %-30s %9s %8s %8s %8s %8s %8s" % ("backend", "presses", "heard", "mean", "median", "min", "worst", "p-p"))
    ms = summary("stream open (the figure)", brisk)
    summary("first press after start-up", first)
    summary("after silence (reopens)", reopened)

    good = [r for r in rows if r is not None]
    wrong = [(r[2], r[3]) for r in good if r[2] != r[3]]
    missed = sum(r is None for r in rows)
    sync = np.array([r[1] for r in good]) if good else np.zeros(1)
    print("%s: keys heard as pressed: %d of %d%s; onsets in the recording: %d for %d presses"
          % (BACKEND, len(good) - len(wrong), len(rows), " (pressed/heard %s)" % wrong if wrong else "",
             onset_count, len(rows)))
    if missed:
        print("%s: WARNING: %d press(es) with no onset within %d ms" % (BACKEND, missed, SEARCH_S * 1000))
    if ms is not None and len(ms) > 2:
        # What is left of the frames' drift, or a program slowing down, shows as a slope.
        t = np.array([p[1] for p, r in zip(presses[1:1 + count], brisk) if r is not None])
        slope = np.polyfit(t - t[0], ms, 1)[0]
        print("%s: trend of the latency over the run: %+.3f ms per second of presses" % (BACKEND, slope))
    print("uncertainty: press stamp +-%.2f ms (half the XTest + XSync round trip, worst %.2f ms); "
          "frame times late by the quickest hand-over (server to parec to here) among the fragments within %d ms, "
          "not measured and never negative"
          % (np.median(sync) / 2, sync.max() / 2, ENVELOPE_S * 1000))
    return 0 if ms is not None else 1


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    if len(sys.argv) == 4:
        BACKEND = sys.argv[3]
    sys.exit(main(int(sys.argv[1]), int(sys.argv[2])))
