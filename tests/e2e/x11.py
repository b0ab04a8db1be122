"""The program's top-level windows as the X server sees them.

    x11.py wait-windows N TIMEOUT   waits for N mapped windows titled
                                    "Cantorel"; prints their ids, oldest first
    x11.py windows                  prints the ids of those now mapped
    x11.py transient-for ID         prints the window ID is a dialog of, or 0
    x11.py close-request ID         asks ID to close as a window manager does
    x11.py wait-wm TIMEOUT          waits until a window manager runs
    x11.py outer ID                 prints ID's outer bounds, frame included:
                                    left top width height in device pixels
    x11.py maximize ID              asks the window manager to maximise ID
    x11.py wait-dialog TIMEOUT      waits for a mapped dialog of the program
                                    (a window transient for another); prints its id
    x11.py allowed-actions ID       prints what the window manager lets be
                                    done to ID (_NET_WM_ALLOWED_ACTIONS), by name
"""
import sys
import time

from Xlib import X, Xatom, display

TITLE = "Cantorel"


def title(d, w):
    utf8 = d.intern_atom("UTF8_STRING")
    prop = w.get_full_property(d.intern_atom("_NET_WM_NAME"), utf8)
    if prop is None:
        prop = w.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
    if prop is None:
        return None
    value = prop.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)


def mapped_windows(d):
    """Mapped top-levels with our title, in creation order (ids grow); under
    a window manager they sit inside its frames."""
    found = []
    for top in d.screen().root.query_tree().children:
        try:
            if top.get_attributes().map_state != X.IsViewable:
                continue
            for w in [top] + list(top.query_tree().children):
                if title(d, w) == TITLE and w.get_attributes().map_state == X.IsViewable:
                    found.append(w.id)
                    break
        except Exception:  # a window may vanish while we look
            continue
    return sorted(found)


def mapped_dialogs(d):
    """Mapped top-levels, inside their frames, that are transient for a window."""
    found = []
    for top in d.screen().root.query_tree().children:
        try:
            if top.get_attributes().map_state != X.IsViewable:
                continue
            for w in [top] + list(top.query_tree().children):
                if w.get_wm_transient_for() and w.get_attributes().map_state == X.IsViewable:
                    found.append(w.id)
                    break
        except Exception:  # a window may vanish while we look
            continue
    return sorted(found)


def allowed_actions(d, wid):
    w = d.create_resource_object("window", wid)
    prop = w.get_full_property(d.intern_atom("_NET_WM_ALLOWED_ACTIONS"), Xatom.ATOM)
    names = [d.get_atom_name(a) for a in (prop.value if prop else [])]
    return [n.replace("_NET_WM_ACTION_", "") for n in names]


def wm_running(d):
    root = d.screen().root
    prop = root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
    return prop is not None and len(prop.value) > 0


def outer_bounds(d, wid):
    """The window with the frame its window manager drew around it."""
    w = d.create_resource_object("window", wid)
    geometry = w.get_geometry()
    origin = w.translate_coords(d.screen().root, 0, 0)
    extents = w.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
    left, right, top, bottom = list(extents.value) if extents else (0, 0, 0, 0)
    # translate_coords gives the root's origin in the window's coordinates.
    return (-origin.x - left, -origin.y - top, geometry.width + left + right,
            geometry.height + top + bottom)


def client_message(d, wid, name, values):
    from Xlib.protocol import event
    w = d.create_resource_object("window", wid)
    message = event.ClientMessage(window=w, client_type=d.intern_atom(name),
                                  data=(32, (values + [0] * 5)[:5]))
    d.screen().root.send_event(message, event_mask=X.SubstructureRedirectMask
                               | X.SubstructureNotifyMask)
    # A request still unread when its client leaves may never be carried out.
    d.sync()


def close_request(d, wid):
    w = d.create_resource_object("window", wid)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if delete not in (w.get_wm_protocols() or []):
        sys.exit("window %#x does not take WM_DELETE_WINDOW" % wid)
    from Xlib.protocol import event
    message = event.ClientMessage(window=w, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(message, event_mask=X.NoEventMask)
    d.sync()  # as in client_message


def main(argv):
    d = display.Display()
    command = argv[1]
    if command == "wait-windows":
        count, timeout = int(argv[2]), float(argv[3])
        deadline = time.monotonic() + timeout
        while True:
            found = mapped_windows(d)
            if len(found) >= count:
                print(" ".join(str(w) for w in found))
                return 0
            if time.monotonic() > deadline:
                print("windows: %s" % found, file=sys.stderr)
                return 1
            time.sleep(0.05)
    if command == "windows":
        print(" ".join(str(w) for w in mapped_windows(d)))
        return 0
    if command == "transient-for":
        w = d.create_resource_object("window", int(argv[2]))
        owner = w.get_wm_transient_for()
        print(owner.id if owner else 0)
        return 0
    if command == "wait-wm":
        deadline = time.monotonic() + float(argv[2])
        while not wm_running(d):
            if time.monotonic() > deadline:
                return 1
            time.sleep(0.05)
        return 0
    if command == "outer":
        print(*outer_bounds(d, int(argv[2])))
        return 0
    if command == "maximize":
        add = 1
        client_message(d, int(argv[2]), "_NET_WM_STATE",
                       [add, d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                        d.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1])
        return 0
    if command == "wait-dialog":
        deadline = time.monotonic() + float(argv[2])
        while not mapped_dialogs(d):
            if time.monotonic() > deadline:
                return 1
            time.sleep(0.05)
        print(mapped_dialogs(d)[0])
        return 0
    if command == "allowed-actions":
        print(" ".join(allowed_actions(d, int(argv[2]))))
        return 0
    if command == "close-request":
        close_request(d, int(argv[2]))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
