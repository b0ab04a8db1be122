"""Reads the Options menu's MIDI keyboard submenu through AT-SPI as a screen
reader does: its lines name the linked keyboards as the desktop shows them,
two of one name told apart by a number, none by a port's path. Then it asks
on stdout for kbd_a to be unplugged ("unplug kbd_a"), waits for "unplugged"
on stdin, and checks that the open submenu lists the other two. Exits 1 with
what differs.

    midi_menu_a11y.py MAIN_WINDOW_ID
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from a11y_tree import application, frames, walk  # noqa: E402
from high_scores_a11y import fail, wait_for  # noqa: E402

SWITCH = "Play on MIDI keyboards"
ALL = ["Keystation 49", "Keystation 49 (2)", "Oxygen 25"]
# kbd_a was "Keystation 49"; the other keeps its number while it is plugged in.
REST = ["Keystation 49 (2)", "Oxygen 25"]


def submenu(app):
    """The shown menu that holds the switch, once it is open."""
    for frame in frames(app):
        for node in walk(frame):
            if node.get_name() == SWITCH and node.get_state_set().contains(Atspi.StateType.SHOWING):
                return node.get_parent()
    return None


def lines(menu):
    """The submenu's information lines: its items that are not the switch."""
    items = [menu.get_child_at_index(i) for i in range(menu.get_child_count())]
    return [n.get_name() for n in items if n is not None and n.get_name() and n.get_name() != SWITCH
            and n.get_role() != Atspi.Role.SEPARATOR]


def read_until(menu, wanted, timeout=30):
    """The lines once they are the wanted ones (in any order), or as they last
    read: generous, for the bus and the graph are slow with every core busy."""
    deadline = time.monotonic() + timeout
    got = lines(menu)
    while sorted(got) != sorted(wanted) and time.monotonic() < deadline:
        time.sleep(0.05)
        got = lines(menu)
    return got


def main(window_id):
    app = application()
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window_id)], check=True)
    subprocess.run(["xdotool", "key", "--delay", "150", "alt+o", "m"], check=True)
    menu = wait_for("Options > MIDI keyboard did not open with %r on the bus" % SWITCH,
                    lambda: submenu(app), timeout=30)

    got = read_until(menu, ALL)
    print("the submenu reads: %s" % got)
    if sorted(got) != sorted(ALL):
        fail("the submenu's lines read %s, expected %s" % (got, ALL))
    if any(":" in name for name in got):
        fail("a line reads a port's path: %s" % got)

    print("unplug kbd_a", flush=True)
    if sys.stdin.readline().strip() != "unplugged":
        fail("kbd_a was not unplugged")
    got = read_until(menu, REST)
    print("with kbd_a gone the open submenu reads: %s" % got)
    if sorted(got) != sorted(REST):
        fail("with kbd_a gone the open submenu reads %s, expected %s" % (got, REST))

    subprocess.run(["xdotool", "key", "--delay", "150", "Escape", "Escape"], check=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(int(sys.argv[1])))
