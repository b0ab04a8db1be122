"""Key press to the first sample at the sound server, through the real
window: presses digits with XTest and finds each key's note on the null
sink's monitor. Run by key_latency.sh, which provides the X server, the
sound server and the running program.

    key_latency.py WINDOW_ID PRESSES BACKEND PID RECORDER [GAME_PRESSES]

RECORDER is the built graph_recorder, for a PipeWire server (natively or
through its PulseAudio service), or "parec" for PulseAudio.

Both ends are read on CLOCK_MONOTONIC in this one process. A press is
stamped midway between the XTest request and the return of the XSync that
confirms the server has taken it.

On PipeWire a recorded frame is put on the same clock by the graph itself:
graph_recorder captures the monitor natively and keeps every cycle's time
(pw_stream_get_time_n), calibrated once by a stream of its own that says
which cycle it filled; a frame's time is then that of the cycle a playback
client filled it in, plus its place in the cycle. The capture's links are
passive and it asks for no quantum, so the graph runs, sleeps and picks its
quantum as the other clients make it.

On PulseAudio the frames are placed by the fragments around them: parec
hands over 1 ms fragments, each arriving after its last frame was made, so
the lower envelope of (arrival - frames so far) over the nearby fragments
places the frames on a steady timeline, late by the quickest hand-over from
the server through parec to here (not measured; it cannot be negative).
That envelope loses its footing wherever the server's cycle changes or
stops, which is why PipeWire is not measured this way.
"""
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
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
# Silence after a note stays well under a second, as in a game played
# briskly; the random part keeps the presses from locking onto the server's
# period.
SPACING_S = (0.60, 0.90)
# Free play with pauses: 2.2 s of silence before each press.
PAUSE_PRESSES = 5
PAUSE_SILENCE_S = 2.2
# In a game: each note played back after 20 s of thought.
GAME_SILENCE_S = 20.0
# With a second client holding the graph at 1024 frames, fewer quick presses.
HELD_PRESSES = 20
CPU_S = 10.0
# Outside a game the device holds the stream 30 s after the last note while
# the window is shown: this much later it must have let go.
RELEASED_AFTER_S = 40.0
# A game ended by a wrong note whose box is left open: the box holds the
# keys, so the short hold applies from the wrong note on.
BOX_OPEN_S = 16.0
# Free play with long pauses, another client holding the graph: a player
# trying out a phrase.
FREE_SILENCES_S = (10.0, 25.0)
FREE_PRESSES = 3
QUIET_FRAMES = RATE // 100  # 10 ms of silence before an onset
# A voice whose notes ring on after their end (the piano) is heard anew
# above its tail: CANTOREL_BENCH_THRESHOLD raises the level.
THRESHOLD = float(os.environ.get("CANTOREL_BENCH_THRESHOLD", "1e-4"))
SEARCH_S = 0.300  # an onset this long after its press at most
# Long enough to hold many quick hand-overs, short for the frames' drift.
ENVELOPE_S = 0.100


class ParecRecorder:
    """The monitor through parec, each fragment stamped on arrival."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["parec", "--raw", "--format=float32le", "--rate=%d" % RATE, "--channels=1",
             "--latency-msec=1", "-d", "cantorel_null.monitor"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.data = bytearray()
        self.arrivals = []  # (monotonic s, frames so far) per fragment
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()
        deadline = time.monotonic() + 10
        while len(self.data) < 0.2 * RATE * 4:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                sys.exit("parec records nothing")
            time.sleep(0.01)
        self.estimated = 0

    def run(self):
        fd = self.proc.stdout.fileno()
        while True:
            data = os.read(fd, 65536)
            now = time.monotonic()
            if not data:
                return
            self.data += data
            self.arrivals.append((now, len(self.data) // 4))

    def frames(self):
        return len(self.data) // 4

    def samples(self, since=0):
        end = len(self.data) // 4 * 4
        return np.frombuffer(bytes(self.data[since * 4:end]), dtype="<f4")

    def stop(self):
        self.proc.terminate()
        self.thread.join(5)
        self.proc.wait()
        a = np.array(self.arrivals)
        self.arrival_s, self.frames_so_far = a[:, 0], a[:, 1]
        return self.samples()

    def frame_time(self, frame):
        """When FRAME was made, from the fragments within ENVELOPE_S of its own."""
        k = min(np.searchsorted(self.frames_so_far, frame, side="right"), len(self.arrival_s) - 1)
        t = self.arrival_s
        near = slice(np.searchsorted(t, t[k] - ENVELOPE_S), np.searchsorted(t, t[k] + ENVELOPE_S))
        origin = np.min(t[near] - self.frames_so_far[near] / RATE)
        return origin + frame / RATE

    def describe(self):
        return ("frame times late by the quickest hand-over (server to parec to here) among the fragments "
                "within %d ms, not measured and never negative" % (ENVELOPE_S * 1000))


class GraphRecorder:
    """The monitor through graph_recorder: every cycle with the graph's time."""

    def __init__(self, program, folder):
        self.samples_path = os.path.join(folder, "graph.raw")
        self.cycles_path = os.path.join(folder, "cycles.txt")
        self.proc = subprocess.Popen([program, self.samples_path, self.cycles_path],
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("recording"):
            sys.exit("graph_recorder did not calibrate")
        self.calibration = line.strip()
        self.estimated = 0

    def frames(self):
        return os.path.getsize(self.samples_path) // 4

    def samples(self, since=0):
        return audio.read(self.samples_path, since * 4)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        rows, self.lag = [], None
        with open(self.cycles_path) as f:
            for line in f:
                w = line.split()
                if w[0] == "lag":
                    self.lag, self.offset = int(w[1]), int(w[2])
                else:
                    rows.append([int(v) for v in w])
        if self.lag is None:
            sys.exit("graph_recorder found no impulse")
        c = np.array(rows, dtype=np.int64)
        self.first, self.count, self.now_ns, self.ticks = c[:, 0], c[:, 1], c[:, 2], c[:, 3]
        return self.samples()

    def frame_time(self, frame):
        """The time of the cycle FRAME was filled in, plus its place in that cycle."""
        k = max(0, np.searchsorted(self.first, frame, side="right") - 1)
        j = k - self.lag
        within = (frame - self.first[k] - self.offset) / RATE
        # The filling cycle is the capture's own earlier one, when the
        # graph ran on without a break in between.
        if j >= 0 and all(self.ticks[i] + self.count[i] == self.ticks[i + 1] for i in range(j, k)):
            return self.now_ns[j] / 1e9 + within
        # The graph had stopped: the filling cycle ran just before this one.
        self.estimated += 1
        return (self.now_ns[k] - self.lag * self.count[k] * 1e9 / RATE) / 1e9 + within

    def describe(self):
        return ("frame times from the graph's cycles (%s); %d onset(s) after the graph had stopped placed a "
                "cycle of the same length earlier" % (self.calibration, self.estimated))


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
        self.window_id = window_id
        self.window = self.d.create_resource_object("window", window_id)
        self.codes = [self.d.keysym_to_keycode(XK.string_to_keysym(str(k % 10))) for k in range(1, 11)]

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

    def tap(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def has_focus(self):
        return self.d.get_input_focus().focus.id == self.window.id

    def focus_back(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()


def sleep_until(t):
    while True:
        left = t - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, 0.002) if left < 0.005 else left - 0.003)


def press(keyboard, key, presses):
    before, after = keyboard.press(key)
    presses.append((key, before, after))
    sleep_until(before + HOLD_S)
    keyboard.release(key)
    return before


def play(keyboard, count, spacing, rng, presses):
    t = time.monotonic() + rng.uniform(*spacing)
    for i in range(count):
        sleep_until(t)
        before = press(keyboard, len(presses) % 8 + 1, presses)
        t = before + rng.uniform(*spacing)
    sleep_until(t)


def listen(rec, mark, notes, timeout=10.0):
    """Keys of the game notes heard since frame MARK, once NOTES have sounded and ended."""
    deadline = time.monotonic() + timeout
    while True:
        x = rec.samples(mark)
        # A stretch at no game key's pitch (as a piano's tail may give) is no note.
        heard = [st for st in audio.stretches(x) if st.key is not None]
        keys = audio.notes_of(heard, 3)
        if len(keys) >= notes and len(x) / RATE - heard[-1].end >= 0.15:
            return keys
        if time.monotonic() > deadline:
            sys.exit("%s: waited for %d notes, heard %s" % (BACKEND, notes, heard))
        time.sleep(0.05)


def play_game(keyboard, rec, count, presses):
    """Start a game and play it by ear, each note GAME_SILENCE_S after the sound before it."""
    mark = rec.frames()
    keyboard.tap("F2")
    melody = listen(rec, mark, 1)
    progress = 0
    for i in range(count):
        time.sleep(GAME_SILENCE_S)
        before = press(keyboard, melody[progress], presses)
        progress += 1
        sleep_until(before + NOTE_S + 0.1)
        if progress == len(melody):
            # The round is complete: the next melody, one note longer, follows.
            mark = rec.frames()
            melody = listen(rec, mark, len(melody) + 1)
            progress = 0
    return melody[progress]


def end_game(keyboard, wrong_of, close_box=True):
    """A wrong note ends the game; its Game over box is closed with Return,
    unless CLOSE_BOX is false (close_game_over then does it). The key heard
    as due may be misheard (a piano's tail can give a neighbour's pitch) and
    a key pressed during a melody's playback is lost, so other keys follow
    until the box has taken the focus."""
    for attempt in range(16):
        key = (wrong_of + attempt) % 8 + 1
        keyboard.press(key)
        keyboard.release(key)
        time.sleep(NOTE_S + 0.5)
        if not keyboard.has_focus():
            break
    else:
        sys.exit("%s: no key pressed ended the game" % BACKEND)
    if close_box:
        close_game_over(keyboard)


def close_game_over(keyboard):
    keyboard.tap("Return")
    time.sleep(0.3)
    keyboard.focus_back()
    time.sleep(0.2)


def cpu_ns(pid):
    """CPU time of every thread of PID so far, in ns."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def switches(pid):
    """Per thread name: context switches so far (each one a wake-up or a preemption)."""
    found = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                name = f.read().strip() + (" (UI)" if task == str(pid) else "")
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                n = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except OSError:
            continue
        found[name] = found.get(name, 0) + n
    return found


WAKEUPS = {}


def cpu_side_by_side(pids, seconds, label=None):
    """Per pid, its share of a core over the same SECONDS, in %; with LABEL
    also the first pid's wake-ups per second by thread, in WAKEUPS."""
    before = [cpu_ns(p) for p in pids]
    woken = switches(pids[0])
    t0 = time.monotonic()
    time.sleep(seconds)
    span = time.monotonic() - t0
    if label:
        after = switches(pids[0])
        WAKEUPS[label] = {name: (after[name] - woken.get(name, 0)) / span for name in after}
    return [(cpu_ns(p) - b) / (span * 1e9) * 100 for p, b in zip(pids, before)]


def silence_file(folder, seconds, name):
    """A WAV file of float32 mono silence at 48 kHz."""
    path = os.path.join(folder, name)
    data = 4 * RATE * int(seconds)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 3, 1, RATE, RATE * 4, 4, 32) + b"data" + struct.pack("<I", data))
        f.truncate(44 + data)
    return path


def pw_play(path, latency):
    return subprocess.Popen(["pw-play", "--latency=%d" % latency, path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def running_nodes():
    """The program's nodes in the graph that are running, by pw-dump."""
    out = subprocess.run(["pw-dump"], capture_output=True, text=True).stdout
    try:
        objects = json.loads(out)
    except ValueError:
        return None
    found = []
    for o in objects:
        info = o.get("info") or {}
        props = info.get("props") or {}
        if o.get("type", "").endswith(":Node") and props.get("application.name") == "Cantorel":
            if info.get("state") == "running":
                found.append(props.get("node.name"))
    return found


def measure(presses, x, rec):
    """Per press: latency ms, sync round trip ms, key pressed, key heard; None where nothing was heard."""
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
        print("%-15s %-44s nothing heard" % (BACKEND, label))
        return None
    ms = np.array([r[0] for r in good])
    print("%-15s %-44s %4d/%-4d %8.2f %8.2f %8.2f %8.2f %8.2f"
          % (BACKEND, label, len(good), len(rows), ms.mean(), np.median(ms), ms.min(), ms.max(), ms.max() - ms.min()))
    return ms


def main(window_id, count, pid, recorder, game_presses):
    keyboard = Keyboard(window_id)
    if not keyboard.has_focus():
        sys.exit("the window does not have the keyboard focus")
    graph = recorder != "parec"
    folder = tempfile.mkdtemp(prefix="key-latency.")
    rng = random.Random(11)
    rec = GraphRecorder(recorder, folder) if graph else ParecRecorder()
    time.sleep(1.2)
    groups = []  # (label, presses)

    def group(label, run):
        presses = []
        run(presses)
        groups.append((label, presses))
        return presses

    group("first press after start-up", lambda p: play(keyboard, 1, (0.1, 0.1), rng, p))
    group("stream open (the figure)", lambda p: play(keyboard, count, SPACING_S, rng, p))
    time.sleep(1.0)
    pause = (NOTE_S + PAUSE_SILENCE_S,) * 2
    group("after %.1f s of silence, free play" % PAUSE_SILENCE_S,
          lambda p: play(keyboard, PAUSE_PRESSES, pause, rng, p))
    next_key = [1]
    group("%.0f s into a game" % GAME_SILENCE_S,
          lambda p: next_key.__setitem__(0, play_game(keyboard, rec, game_presses, p)))

    # Still the player's turn: ready and silent, beside a plain client at 128.
    cpu = {}
    reference = silence_file(folder, 40, "silence-short.wav") if graph else None
    if graph:
        other = pw_play(reference, 128)
        time.sleep(1.0)
        cpu["ready"] = cpu_side_by_side([pid, other.pid], CPU_S, "ready and silent")
        other.terminate()
        other.wait()
    else:
        cpu["ready"] = cpu_side_by_side([pid], CPU_S, "ready and silent")
    # Game over, its box left open.
    end_game(keyboard, next_key[0], close_box=False)
    time.sleep(BOX_OPEN_S - NOTE_S - 0.5)
    box_nodes = running_nodes() if graph else None
    cpu["box"] = cpu_side_by_side([pid], CPU_S, "game over, box open")
    close_game_over(keyboard)

    # Sounding: free play, one note after another.
    if graph:
        other = pw_play(reference, 128)
        time.sleep(1.0)
    t = threading.Thread(target=lambda: play(keyboard, int(CPU_S / (NOTE_S + 0.03)) + 2,
                                             (NOTE_S + 0.03,) * 2, rng, []))
    t.start()
    time.sleep(0.5)
    cpu["sounding"] = cpu_side_by_side([pid] + ([other.pid] if graph else []), CPU_S)
    t.join()
    if graph:
        other.terminate()
        other.wait()
    # Released: well past the free-play hold after the last note.
    time.sleep(RELEASED_AFTER_S)
    nodes = running_nodes() if graph else None
    cpu["released"] = cpu_side_by_side([pid], CPU_S, "let go")

    if graph:
        # Another program holds the graph at the desktop's usual quantum.
        holder = pw_play(silence_file(folder, 400, "silence-long.wav"), 1024)
        time.sleep(1.0)
        # Unmeasured: the first note starts the stream let go above.
        play(keyboard, 1, (0.1, 0.1), rng, [])
        group("stream open, other client at 1024", lambda p: play(keyboard, min(HELD_PRESSES, count), SPACING_S, rng, p))
        time.sleep(1.0)
        group("after %.1f s of silence, other client at 1024" % PAUSE_SILENCE_S,
              lambda p: play(keyboard, PAUSE_PRESSES, pause, rng, p))
        group("%.0f s into a game, other client at 1024" % GAME_SILENCE_S,
              lambda p: next_key.__setitem__(0, play_game(keyboard, rec, game_presses, p)))
        end_game(keyboard, next_key[0])
        for silence in FREE_SILENCES_S:
            spacing = (NOTE_S + silence,) * 2
            group("after %.0f s of free-play silence, other client at 1024" % silence,
                  lambda p: play(keyboard, FREE_PRESSES, spacing, rng, p))
        time.sleep(RELEASED_AFTER_S - FREE_SILENCES_S[-1])
        group("after the stream was let go, other client at 1024",
              lambda p: play(keyboard, 2, (RELEASED_AFTER_S + 1.5,) * 2, rng, p))
        holder.terminate()
        holder.wait()
    time.sleep(NOTE_S + 0.2)
    x = rec.stop()
    every = [p for _, ps in groups for p in ps]
    rows, onset_count = measure(every, x, rec)

    print("digits by XTest: %d presses %.0f-%.0f ms apart; %d after %.1f s of silence in free play; %d in a game, "
          "each after %.0f s of silence" % (count, SPACING_S[0] * 1000, SPACING_S[1] * 1000, PAUSE_PRESSES,
                                            PAUSE_SILENCE_S, game_presses, GAME_SILENCE_S))
    print("latency in ms from the key press at the X server to the first sample at the server's monitor")
    print("%-15s %-44s %9s %8s %8s %8s %8s %8s" % ("backend", "presses", "heard", "mean", "median", "min", "worst", "p-p"))
    i = 0
    figures = {}
    for label, ps in groups:
        figures[label] = summary(label, rows[i:i + len(ps)])
        i += len(ps)

    good = [r for r in rows if r is not None]
    wrong = [(r[2], r[3]) for r in good if r[2] != r[3]]
    missed = sum(r is None for r in rows)
    sync = np.array([r[1] for r in good]) if good else np.zeros(1)
    print("%s: keys heard as pressed: %d of %d%s; onsets in the recording: %d"
          % (BACKEND, len(good) - len(wrong), len(rows), " (pressed/heard %s)" % wrong if wrong else "", onset_count))
    if missed:
        print("%s: WARNING: %d press(es) with no onset within %d ms" % (BACKEND, missed, SEARCH_S * 1000))
    ready, sounding, released = cpu["ready"], cpu["sounding"], cpu["released"]
    if graph:
        print("%s: CPU, same %.0f s side by side: ready and silent %.2f %% (pw-play --latency=128 of silence "
              "%.2f %%, ratio %.2f); sounding %.2f %% (pw-play %.2f %%, ratio %.2f)"
              % (BACKEND, CPU_S, ready[0], ready[1], ready[0] / ready[1] if ready[1] else float("nan"),
                 sounding[0], sounding[1], sounding[0] / sounding[1] if sounding[1] else float("nan")))
        print("%s: %.0f s after a game ended with its box left open: CPU %.4f %% over %.0f s; the program's "
              "running nodes: %s" % (BACKEND, BOX_OPEN_S, cpu["box"][0], CPU_S, box_nodes))
        print("%s: %.0f s after the last note (stream let go): CPU %.4f %% over %.0f s; the program's running "
              "nodes: %s" % (BACKEND, RELEASED_AFTER_S, released[0], CPU_S, nodes))
    else:
        print("%s: CPU over %.0f s: ready and silent %.2f %%, sounding %.2f %%, %.0f s after a game ended with "
              "its box open %.4f %%, after the stream was let go %.4f %%"
              % (BACKEND, CPU_S, ready[0], sounding[0], BOX_OPEN_S, cpu["box"][0], released[0]))
    for label, rates in WAKEUPS.items():
        busy = sorted(((r, n) for n, r in rates.items() if r >= 0.05), reverse=True)
        print("%s: wake-ups per second by thread, %s: %s" % (BACKEND, label, ", ".join(
            "%s %.1f" % (n, r) for r, n in busy) or "none"))
    print("uncertainty: press stamp +-%.2f ms (half the XTest + XSync round trip, worst %.2f ms); %s"
          % (np.median(sync) / 2, sync.max() / 2, rec.describe()))
    shutil.rmtree(folder, ignore_errors=True)
    return 0 if figures.get("stream open (the figure)") is not None else 1


if __name__ == "__main__":
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    BACKEND = sys.argv[3]
    sys.exit(main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[4]), sys.argv[5],
                  int(sys.argv[6]) if len(sys.argv) == 7 else 3))
