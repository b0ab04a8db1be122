"""Ends the processes a test started, and only those.

A process is named by its ID, PID:START, where START is its start time
(field 22 of /proc/PID/stat) taken when it was started. PIDs wrap, so a PID
alone may by now belong to an unrelated process; one whose start time no
longer matches is left alone. Each process is held by a pidfd once it has
been checked, so nothing can take its PID between the check and the signal.

    guard.py watch OWNER_PID GRACE ID...
        detaches a watcher in a session of its own and prints the watcher's
        ID. Once OWNER_PID has ended (a zombie counts) the watcher ends the
        processes still running; it ends by itself as soon as none of them
        is left, so stopping them ends it too.
    guard.py end GRACE ID...
        SIGTERM to each, and SIGKILL to any still running GRACE seconds
        later; each of those is told on stderr in one line, and the status
        is then 3.
"""
import os
import select
import signal
import sys
import time

KILLED = 3
# After SIGKILL only a process stuck in the kernel is still there.
REAP_S = 5.0


def start_time(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    # The command name may hold spaces and parentheses; the fields after it do not.
    return int(stat[stat.rindex(b")") + 2:].split()[19])


def process_id(pid):
    start = start_time(pid)
    return None if start is None else "%d:%d" % (pid, start)


def name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def open_process(ident):
    """(pid, pidfd) of the process IDENT names while it runs, else None."""
    pid, start = (int(v) for v in ident.split(":"))
    try:
        fd = os.pidfd_open(pid)
    except OSError:
        return None
    # Checked after the pidfd is open: if the start time matches now, the
    # pidfd holds that very process.
    if start_time(pid) != start or ended(fd):
        os.close(fd)
        return None
    return pid, fd


def ended(fd, timeout_s=0.0):
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    return bool(poller.poll(timeout_s * 1000))


def signal_fd(fd, sig):
    try:
        signal.pidfd_send_signal(fd, sig)
    except ProcessLookupError:
        pass


def wait_all(procs, timeout_s):
    """Drops from PROCS those that end within TIMEOUT_S."""
    deadline = time.monotonic() + timeout_s
    while procs:
        left = deadline - time.monotonic()
        poller = select.poll()
        for _, fd in procs:
            poller.register(fd, select.POLLIN)
        done = {fd for fd, _ in poller.poll(max(left, 0) * 1000)}
        procs[:] = [p for p in procs if p[1] not in done]
        if left <= 0:
            break


def end(procs, grace_s, report):
    """Ends PROCS; returns whether any needed SIGKILL."""
    procs = list(procs)
    for _, fd in procs:
        signal_fd(fd, signal.SIGTERM)
    wait_all(procs, grace_s)
    for pid, fd in procs:
        report("%s (pid %d) still ran %g s after SIGTERM; killed" % (name(pid), pid, grace_s))
        signal_fd(fd, signal.SIGKILL)
    killed = bool(procs)
    wait_all(procs, REAP_S)
    return killed


def watch(owner, grace_s, procs):
    try:
        owner_fd = os.pidfd_open(owner)
    except OSError:
        owner_fd = None
    pid = os.fork()
    if pid:
        print(process_id(pid) or "")
        return 0
    # Out of the owner's session and process group, so that what ends them
    # leaves the watcher to act; and off their terminal and pipes, which a
    # test's runner may wait on.
    os.setsid()
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    keep = {0, 1, 2, owner_fd} | {fd for _, fd in procs}
    for fd in [int(f) for f in os.listdir("/proc/self/fd")]:
        if fd not in keep:
            try:
                os.close(fd)
            except OSError:
                pass
    # stop ends the watcher with SIGTERM, whatever its starter ignored.
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    procs = dict((fd, pid) for pid, fd in procs)
    poller = select.poll()
    for fd in procs:
        poller.register(fd, select.POLLIN)
    if owner_fd is not None:
        poller.register(owner_fd, select.POLLIN)
    while procs and owner_fd is not None:
        for fd, _ in poller.poll():
            if fd == owner_fd:
                owner_fd = None
            elif fd in procs:
                poller.unregister(fd)
                del procs[fd]
    if procs:
        end([(pid, fd) for fd, pid in procs.items()], grace_s, lambda line: None)
    os._exit(0)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("watch", "end"):
        sys.exit(__doc__)
    if argv[1] == "watch":
        owner, grace_s, idents = int(argv[2]), float(argv[3]), argv[4:]
    else:
        grace_s, idents = float(argv[2]), argv[3:]
    procs = [p for p in (open_process(i) for i in idents if i) if p]
    if argv[1] == "watch":
        return watch(owner, grace_s, procs) if procs else 0
    killed = end(procs, grace_s, lambda line: print("guard: " + line, file=sys.stderr))
    return KILLED if killed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
