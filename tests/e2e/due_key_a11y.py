"""Reads the marks on the keys as a screen reader does, through AT-SPI, and
the table of the five best after a game with a restart. Two games by the
keys' focus (each melody's key holds it while it sounds; the melodies keep
their first note): the first lost after one round, the box open with the key
that was due described as such and no other key described; the second with
a Start that kept its points. The table then holds the first game only.
Exits 1 with what differs.

    due_key_a11y.py MAIN_WINDOW_ID KEY_COUNT
"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from a11y_tree import KEY_NAMES, application, frames, prompt_node, readable, walk  # noqa: E402
from high_scores_a11y import fail, wait_for  # noqa: E402

DUE = "the key that was due"


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


class Window:
    def __init__(self, window_id, key_count):
        self.id = window_id
        self.app = application()
        self.frame = frames(self.app)[0]
        nodes = list(walk(self.frame))
        self.keys = [n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() in KEY_NAMES]
        if len(self.keys) != len(KEY_NAMES):
            fail("the keys read %s" % [k.get_name() for k in self.keys])
        self.prompt = prompt_node(self.frame)
        if self.prompt is None:
            fail("no accessible object carries the prompt line")
        self.key_count = key_count

    def turn(self, prompt):
        wait_for("the prompt never read %r" % prompt, lambda: readable(self.prompt) == prompt)

    def listen_first(self):
        """The key that first holds the focus once Start was pressed, then the player's turn."""
        focused = wait_for("no key held the focus while the melody played",
                           lambda: [i + 1 for i, k in enumerate(self.keys)
                                    if k.get_state_set().contains(Atspi.StateType.FOCUSED)])
        self.turn("Your turn ...")
        return focused[0]

    def descriptions(self):
        return {i + 1: k.get_description() for i, k in enumerate(self.keys) if k.get_description()}

    def round(self, melody_first):
        """Plays the one-note melody right; returns once the next melody has played."""
        key(str(melody_first % 10))
        self.turn("Listen carefully ...")
        self.turn("Your turn ...")

    def lose(self, first):
        """A wrong first note; returns the Game over box once it is open."""
        wrong = first % self.key_count + 1
        key(str(wrong % 10))
        box = wait_for("no Game over box after a wrong note",
                       lambda: [f for f in frames(self.app)[1:] if f.get_role() != Atspi.Role.INVALID])
        return box[0], wrong

    def dismiss(self):
        key("Return")
        wait_for("the Game over box stayed", lambda: readable(self.prompt) == "Press Start to begin")
        # Without a window manager the focus does not come back by itself.
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.id)], check=True)


def table_scores(app, key_count):
    key("F4")
    dialog = wait_for("F4 opened no \"High scores\" window",
                      lambda: [f for f in frames(app)[1:] if f.get_name() == "High scores"])[0]
    name = "Five best games with %d keys" % key_count
    table = wait_for("no table named %r" % name, lambda: [n for n in walk(dialog) if n.get_name() == name])[0]
    scores = [readable(Atspi.Table.get_accessible_at(table, r, 0)) for r in range(Atspi.Table.get_n_rows(table))]
    # Without a window manager the keyboard goes where we put the focus.
    window = subprocess.run(["xdotool", "search", "--name", "^High scores$"], check=True,
                            capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    key("Escape")
    wait_for("the dialog stayed open", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^High scores$"], capture_output=True).returncode != 0)
    return scores


def main(window_id, key_count):
    w = Window(window_id, key_count)
    if w.descriptions():
        fail("keys are described before any game: %s" % w.descriptions())

    # The first game: one round, then a wrong note against the same first note.
    key("F2")
    first = w.listen_first()
    w.round(first)
    box, wrong = w.lose(first)
    marked = wait_for("no key described while the box is open", w.descriptions)
    print("with the box open (due %d, pressed %d): %s" % (first, wrong, marked))
    if marked != {first: DUE}:
        fail("with the box open the keys read %s, expected key %d alone as %r" % (marked, first, DUE))
    if "Game over" not in [readable(n) for n in walk(box)]:
        fail("the box does not read \"Game over\"")
    w.dismiss()
    if w.descriptions():
        fail("after OK the keys still read %s" % w.descriptions())

    # The second: a round, Start again in the player's turn (the score stays),
    # a round of the new melody, then a wrong note: 2 points and a restart.
    key("F2")
    first = w.listen_first()
    w.round(first)
    key("F2")
    first = w.listen_first()
    w.round(first)
    w.lose(first)
    w.dismiss()

    scores = table_scores(w.app, key_count)
    print("the table's scores:", scores)
    if scores != ["1", "", "", "", ""]:
        fail("the table holds %s; the game with a restart must not be there" % scores)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(int(sys.argv[1]), int(sys.argv[2])))
