"""The program's main window as it spoke to the compositor, read from the
client's protocol log (WAYLAND_DEBUG=client on its stderr).

    wayland.py wait-shown LOG TIMEOUT  waits until the main window has put
                                       its first picture on the screen;
                                       prints the seconds since LAUNCHED
                                       (E2E_LAUNCHED, from date +%s.%N)
    wayland.py window LOG              prints app-id width height: the main
                                       window's app id and its last window
                                       geometry (decorations included)
    wayland.py stderr LOG              prints what is not protocol log
    wayland.py size-limits LOG         prints a line for each top-level after
                                       the main window: its last minimum and
                                       maximum size as told to the compositor,
                                       "min W H max W H" (0: no limit)
"""
import os
import re
import sys
import time

# [1234567.890]  -> xdg_surface@21.get_toplevel(new id xdg_toplevel@22)
# libwayland 1.23 (Debian 13) writes # for @ and names the event queue:
# [1234567.890] {Default Queue}  -> xdg_surface#21.get_toplevel(new id xdg_toplevel#22)
LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(?:\{[^}]*\}\s+)?(->\s+)?(\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$")
PROTOCOL = re.compile(r"^\[\s*\d+\.\d+\]\s")
NEW_TOPLEVEL = re.compile(r"xdg_toplevel[@#](\d+)")


def requests(text):
    for line in text.splitlines():
        m = LINE.match(line)
        if m and m.group(1):
            yield m.group(2), int(m.group(3)), m.group(4), m.group(5)


def main_window(text):
    """App id, window geometry and whether the first buffer went out, for
    the first top-level the program made."""
    surface = toplevel = None
    app_id, size, shown = None, None, False
    for interface, oid, request, args in requests(text):
        if interface == "xdg_surface" and request == "get_toplevel" and toplevel is None:
            surface = oid
            toplevel = int(NEW_TOPLEVEL.search(args).group(1))
        elif interface == "xdg_toplevel" and oid == toplevel and request == "set_app_id":
            app_id = args.strip('"')
        elif interface == "xdg_surface" and oid == surface and request == "set_window_geometry":
            size = tuple(int(v) for v in args.split(",")[2:4])
        elif interface == "wl_surface" and request == "attach" and toplevel is not None:
            shown = True
    return app_id, size, shown


def size_limits(text):
    """The last set_min_size and set_max_size of each top-level, in the
    order they were made."""
    limits = {}
    for interface, oid, request, args in requests(text):
        if interface == "xdg_surface" and request == "get_toplevel":
            toplevel = int(NEW_TOPLEVEL.search(args).group(1))
            limits[toplevel] = {"min": (0, 0), "max": (0, 0)}
        elif interface == "xdg_toplevel" and oid in limits and request in ("set_min_size", "set_max_size"):
            limits[oid][request[4:7]] = tuple(int(v) for v in args.split(","))
    return list(limits.values())


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def main(argv):
    command = argv[1]
    if command == "wait-shown":
        deadline = time.monotonic() + float(argv[3])
        while True:
            app_id, size, shown = main_window(read(argv[2]))
            if shown and size:
                launched = float(os.environ.get("E2E_LAUNCHED", time.time()))
                print("%.3f" % (time.time() - launched))
                return 0
            if time.monotonic() > deadline:
                return 1
            time.sleep(0.01)
    if command == "window":
        app_id, size, _ = main_window(read(argv[2]))
        if size is None:
            return 1
        print(app_id, *size)
        return 0
    if command == "size-limits":
        for limit in size_limits(read(argv[2]))[1:]:
            print("min %d %d max %d %d" % (limit["min"] + limit["max"]))
        return 0
    if command == "stderr":
        for line in read(argv[2]).splitlines():
            if line.strip() and not PROTOCOL.match(line):
                print(line)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
