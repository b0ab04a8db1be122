"""Reads the running program through AT-SPI as a screen reader does, and
checks that the keys, the toolbar buttons, the prompt line, the status panels,
the settings dialog's choices and the Game over message can be read, that no
name carries a blank a reader would speak, and that the flags' Toggle action
switches the language. Exits 1 with a list of what is missing.

    a11y_tree.py MAIN_WINDOW_ID
"""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)  # get_text_iface, the one that works on 2.46

KEY_NAMES = ["C5 (1)", "D5 (2)", "E5 (3)", "F5 (4)", "G5 (5)", "A5 (6)", "B5 (7)", "C6 (8)",
             "D6 (9)", "E6 (0)"]
STATUS_LABELS = ["notes", "Score:", "Best score:"]
KEY_COUNTS = [str(n) for n in range(3, 11)]
# The toolbar's buttons by their hints, and whether each is down at start.
TOOL_BUTTONS = {"Exit": False, "Hints": True, "Font": False, "Settings": False, "English": True,
                "Nederlands": False, "Rules": False}
problems = []


def application(timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "cantorel":
                return app
        time.sleep(0.1)
    sys.exit("FAIL: the program does not appear on the accessibility bus")


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def readable(node):
    """What a screen reader can say of a node: its name, else its text."""
    name = node.get_name() or ""
    if name:
        return name
    text = node.get_text_iface() if hasattr(node, "get_text_iface") else None
    return text.get_text(0, text.get_character_count()) if text else ""


def frames(app):
    return [app.get_child_at_index(i) for i in range(app.get_child_count())]


def prompt_node(frame):
    found = [n for n in walk(frame) if n.get_description() == "Prompt"
             or n.get_name() in ("Press Start to begin", "Listen carefully ...", "Your turn ...")]
    return found[0] if found else None


def wait_for(what, predicate, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    problems.append(what)
    return None


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def stray_blanks(where, nodes, fatal=True):
    """Names with a blank at either end, or two together: a reader speaks them."""
    odd = [n.get_name() for n in nodes if n.get_name() and (n.get_name() != n.get_name().strip()
                                                              or "  " in n.get_name())]
    if odd and fatal:
        problems.append("names in %s with stray blanks: %s" % (where, odd))
    elif odd:
        print("NOTE: names in %s with stray blanks: %s" % (where, odd))


def settings_dialog(app, window_id):
    """The settings dialog that F3 opens: its key counts by their numbers alone."""
    key("F3")
    dialog = wait_for("F3 opened no \"Game settings\" window",
                      lambda: [f for f in frames(app)[1:] if f.get_name() == "Game settings"])
    if not dialog:
        return
    nodes = list(walk(dialog[0]))
    items = [n.get_name() for n in nodes if n.get_role() == Atspi.Role.RADIO_BUTTON]
    print("settings dialog: key counts %s" % items)
    if items != KEY_COUNTS:
        problems.append("the key counts read %s, expected %s" % (items, KEY_COUNTS))
    stray_blanks("the settings dialog", nodes)
    window = subprocess.run(["xdotool", "search", "--name", "^Game settings$"], check=True,
                            capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    key("Escape")
    wait_for("the settings dialog stayed open", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Game settings$"], capture_output=True).returncode != 0)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window_id)], check=True)


def flags_toggle(frame):
    """Each flag's Toggle action, as a reader invokes it, switches the window's
    language, and the flags' check marks follow."""
    for flag, other, game_menu in (("Nederlands", "English", "Spel"), ("English", "Nederlands", "Game")):
        buttons = {n.get_name(): n for n in walk(frame) if n.get_role() == Atspi.Role.CHECK_BOX
                   and n.get_name() in (flag, other)}
        if flag not in buttons:
            problems.append("no %s flag to toggle" % flag)
            return
        action = buttons[flag].get_action_iface()
        names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        if "Toggle" not in names:
            problems.append("the %s flag offers %s, no Toggle" % (flag, names))
            return
        action.do_action(names.index("Toggle"))
        # The menu bar's first item names the language; the next flag turns it back.
        def menus():
            return [n.get_name() for n in walk(frame) if n.get_role() == Atspi.Role.MENU_ITEM]
        wait_for("after the %s flag's Toggle the Game menu is not named %r" % (flag, game_menu),
                 lambda: game_menu in menus())
        checked = {name: node.get_state_set().contains(Atspi.StateType.CHECKED) for name, node in buttons.items()}
        print("after %s's Toggle: menu items %s, flags checked %s" % (flag, menus()[:3], checked))
        if checked != {flag: True, other: False}:
            problems.append("after the %s flag's Toggle the flags read checked %s" % (flag, checked))


def main(window_id):
    app = application()
    frame = frames(app)[0]
    nodes = list(walk(frame))

    keys = [n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON and "(" in (n.get_name() or "")]
    if [k.get_name() for k in keys] != KEY_NAMES:
        problems.append("key buttons read %s, expected %s" % ([k.get_name() for k in keys], KEY_NAMES))

    # The two-state ones read as check boxes; the menu's items of the same names are not buttons.
    tools = {n.get_name(): n.get_state_set().contains(Atspi.StateType.CHECKED) for n in nodes
             if n.get_role() in (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.TOGGLE_BUTTON)
             and n.get_name() in TOOL_BUTTONS}
    if tools != TOOL_BUTTONS:
        problems.append("toolbar buttons read %s, expected %s" % (tools, TOOL_BUTTONS))

    prompt = prompt_node(frame)
    if prompt is None:
        problems.append("no accessible object carries the prompt line")
    else:
        print("prompt: role %s, name %r, description %r"
              % (prompt.get_role_name(), prompt.get_name(), prompt.get_description()))
        if readable(prompt) != "Press Start to begin":
            problems.append("the prompt reads %r at start" % readable(prompt))
        if prompt.get_role() in (Atspi.Role.FILLER, Atspi.Role.PANEL, Atspi.Role.UNKNOWN):
            # A reader skips fillers and panels when it reads a window's text.
            problems.append("the prompt line has role %r; a reader skips it (wants label or status bar)"
                            % prompt.get_role_name())

    labels = [n for n in nodes if readable(n) in STATUS_LABELS]
    if [readable(n) for n in labels] != STATUS_LABELS:
        problems.append("status bar labels read %s" % [readable(n) for n in labels])
    status_bar = labels[0].get_parent() if labels else None
    if status_bar is not None:
        print("status bar: role %s, panels %s" % (status_bar.get_role_name(),
              [readable(status_bar.get_child_at_index(i)) for i in range(status_bar.get_child_count())]))
        if status_bar.get_role() != Atspi.Role.STATUS_BAR:
            # Its panels read well one by one; the role only helps a reader find them.
            print("NOTE: the status bar has role %r, not status bar" % status_bar.get_role_name())

    stray_blanks("the main window", nodes)
    settings_dialog(app, window_id)
    flags_toggle(frame)

    # A game: the prompt and the note count follow it, and the key that
    # sounds holds the focus, so a reader names each note of the melody.
    key("F2")
    if prompt is not None:
        wait_for("the prompt never read \"Listen carefully ...\"",
                 lambda: readable(prompt) == "Listen carefully ...")
    if status_bar is not None:
        wait_for("status panel 0 never read the note count 1",
                 lambda: readable(status_bar.get_child_at_index(0)) == "1")
    focused = wait_for("no key held the focus while the melody played",
                       lambda: [k for k in keys if k.get_state_set().contains(Atspi.StateType.FOCUSED)])
    note = keys.index(focused[0]) + 1 if focused else 1
    print("the melody's note, by the focus: %s" % KEY_NAMES[note - 1])
    if prompt is not None:
        wait_for("the prompt never read \"Your turn ...\"", lambda: readable(prompt) == "Your turn ...")
    else:
        time.sleep(1)

    # A wrong note: the Game over message must be readable.
    key(str(note % 8 + 1))
    # The dialogs opened before stay on the bus, hidden.
    box = wait_for("no second window after a wrong note",
                   lambda: [f for f in frames(app)[1:] if f.get_role() != Atspi.Role.INVALID
                            and f.get_state_set().contains(Atspi.StateType.SHOWING)], timeout=5)
    if box:
        texts = [readable(n) for n in walk(box[0])]
        print("Game over box: role %s, name %r, reads %s"
              % (box[0].get_role_name(), box[0].get_name(), texts))
        if "Game over" not in texts:
            problems.append("the Game over box does not read \"Game over\": %s" % texts)
        key("Return")

    for p in problems:
        print("FAIL:", p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1])))
