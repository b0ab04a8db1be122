"""Presses a piano key through AT-SPI, as an assistive tool would: the way
in where no input device can be faked (weston's headless backend has none).

    press_key.py NAME     e.g. "C5 (1)"
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from a11y_tree import application, walk  # noqa: E402


def main(name):
    app = application()
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        for i in range(app.get_child_count()):
            for node in walk(app.get_child_at_index(i)):
                if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
                    action = node.get_action_iface()
                    if action is None:
                        sys.exit("FAIL: key %r takes no action" % name)
                    action.do_action(0)
                    return 0
        time.sleep(0.1)
    sys.exit("FAIL: no key %r on the accessibility bus" % name)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
