"""Reads the running program's high scores as a screen reader does: the
status bar's best score, then, in the dialog that F4 opens, the number of
keys it opened on, the score and date columns of the table of the five best
and whether Clear is offered. Exits 1 with what differs.

    high_scores_a11y.py KEY_COUNT BEST SCORE... [-- DATE...]

BEST is what the status bar's best score reads ("" for none yet); the
SCOREs are the table's first rows, best first, and the rest must be empty.
Clear must be offered with SCOREs and not without (the callers' games all
scored). The DATEs, when given, are what those rows' date cells read; without
them the cells must at least not read as the files write dates.
"""
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from a11y_tree import application, frames, readable, walk  # noqa: E402


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, predicate, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    fail(what)


def main(key_count, best, scores, dates):
    app = application()
    frame = frames(app)[0]
    labels = [n for n in walk(frame) if readable(n) == "Best score:"]
    if not labels:
        fail("no status panel reads \"Best score:\"")
    bar = labels[0].get_parent()
    panels = [readable(bar.get_child_at_index(i)) for i in range(bar.get_child_count())]
    print("status bar:", panels)
    if panels[5] != best:
        fail("the best score reads %r, expected %r" % (panels[5], best))

    subprocess.run(["xdotool", "key", "F4"], check=True)
    dialog = wait_for("F4 opened no \"High scores\" window",
                      lambda: [f for f in frames(app)[1:] if f.get_name() == "High scores"])[0]
    name = "Five best games with %d keys" % key_count
    table = wait_for("no table named %r" % name, lambda: [n for n in walk(dialog) if n.get_name() == name])[0]
    if table.get_role() != Atspi.Role.TABLE:
        fail("%r has role %s, not table" % (name, table.get_role_name()))
    columns = [Atspi.Table.get_column_description(table, c) for c in range(Atspi.Table.get_n_columns(table))]
    rows = [readable(Atspi.Table.get_accessible_at(table, r, 0)) for r in range(Atspi.Table.get_n_rows(table))]
    print("table columns %s, scores %s" % (columns, rows))
    if columns[:2] != ["Score", "Speed"]:
        fail("the table's columns read %s" % columns)
    if rows != scores + [""] * (5 - len(scores)):
        fail("the table's scores read %s, expected %s" % (rows, scores))
    when = [readable(Atspi.Table.get_accessible_at(table, r, 4)) for r in range(len(scores))]
    print("dates", when)
    if dates and when != dates:
        fail("the table's dates read %s, expected %s" % (when, dates))
    if any(re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", w) for w in when):
        fail("the table's dates read as the files write them, not as the desktop does: %s" % when)

    boxes = [n for n in walk(dialog) if n.get_role() == Atspi.Role.COMBO_BOX]
    if not boxes or readable(boxes[0]) != str(key_count):
        fail("the number of keys reads %r, expected %r" % (boxes and readable(boxes[0]), str(key_count)))
    clear = [n for n in walk(dialog) if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == "Clear..."]
    if not clear:
        fail("no button named \"Clear...\"")
    offered = clear[0].get_state_set().contains(Atspi.StateType.ENABLED)
    print("Clear offered:", offered)
    if offered != bool(scores):
        fail("Clear is %s with %d games in the table" % ("offered" if offered else "not offered", len(scores)))
    # Without a window manager the keyboard goes where we put the focus.
    window = subprocess.run(["xdotool", "search", "--name", "^High scores$"], check=True,
                            capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the dialog stayed open", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^High scores$"], capture_output=True).returncode != 0)
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[3:]
    split = args.index("--") if "--" in args else len(args)
    sys.exit(main(int(sys.argv[1]), sys.argv[2], args[:split], args[split + 1:]))
