"""The watcher and the stop of guard.py, on real processes: stand-ins for
the servers and for a process that took a stopped server's PID; with
"servers", the private servers' scripts on the real servers.

    guard_test.py [servers]
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GUARD = os.path.join(HERE, "guard.py")
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import guard  # noqa: E402

# Deadlines only: each check returns as soon as its condition holds.
PATIENCE_S = 30
GRACE_S = 1
failures = []


def check(ok, what):
    print("%s: %s" % ("ok" if ok else "FAIL", what))
    if not ok:
        failures.append(what)


def server(ignore_term=False):
    """A stand-in server: a process in a session of its own, as the servers run."""
    code = "trap '' TERM; " if ignore_term else ""
    return subprocess.Popen(["setsid", "bash", "-c", code + "exec sleep 300"])


def ident(proc):
    return guard.process_id(proc.pid)


def state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def running(proc):
    """Neither ended nor a zombie waiting to be reaped."""
    return state(proc.pid) not in (None, "Z")


def eventually(condition, timeout_s=PATIENCE_S):
    deadline = time.monotonic() + timeout_s
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def alive_id(text):
    pid, start = (int(v) for v in text.split(":"))
    return guard.start_time(pid) == start and state(pid) not in (None, "Z")


def watch(owner_pid, *idents):
    out = subprocess.run([sys.executable, GUARD, "watch", str(owner_pid), str(GRACE_S), *idents],
                         stdout=subprocess.PIPE, text=True, check=True, timeout=PATIENCE_S)
    return out.stdout.strip()


def stale_id_for(proc):
    """The ID a server had that held PROC's PID before PROC did: PROC's PID
    with the start time of a server since stopped."""
    earlier = server()
    time.sleep(0.05)  # a few clock ticks, so the start times differ
    start = guard.start_time(earlier.pid)
    earlier.kill()
    earlier.wait()
    time.sleep(0.05)
    taker = proc()
    assert guard.start_time(taker.pid) != start
    return taker, "%d:%d" % (taker.pid, start)


def end_all(*procs):
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()


def test_owner_ends():
    """When the owner ends, the watcher ends the servers it was given, by
    SIGKILL one that ignores SIGTERM, and leaves alone the process that now
    holds a stopped server's PID; then it ends itself."""
    owner = subprocess.Popen(["sleep", "300"])
    plain, stubborn = server(), server(ignore_term=True)
    time.sleep(0.1)  # the stand-ins have set their signals up
    stand_in, stale = stale_id_for(server)
    watcher = watch(owner.pid, ident(plain), ident(stubborn), stale)
    check(alive_id(watcher), "a watcher runs while its owner does")
    time.sleep(0.3)
    check(running(plain) and running(stubborn) and running(stand_in), "nothing is ended while the owner runs")
    owner.kill()
    owner.wait()
    check(eventually(lambda: not running(plain)), "the owner ended: the server is ended")
    check(eventually(lambda: not running(stubborn)), "a server that ignores SIGTERM is killed")
    check(eventually(lambda: not alive_id(watcher)), "the watcher ends once it has ended them")
    check(running(stand_in), "the process that took a stopped server's PID is not killed")
    end_all(plain, stubborn, stand_in)


def test_zombie_owner():
    """An owner that has ended but not been reaped counts as ended."""
    owner = subprocess.Popen(["sleep", "300"])
    plain = server()
    watcher = watch(owner.pid, ident(plain))
    os.kill(owner.pid, signal.SIGKILL)  # not waited for: a zombie
    check(eventually(lambda: not running(plain)), "a zombie owner: the server is ended")
    check(eventually(lambda: not alive_id(watcher)), "a zombie owner: the watcher ends")
    owner.wait()
    end_all(plain)


def test_servers_stopped():
    """Servers stopped while the owner runs end the watcher; a watcher given
    only PIDs whose processes are gone is not started at all."""
    owner = subprocess.Popen(["sleep", "300"])
    a, b = server(), server()
    watcher = watch(owner.pid, ident(a), ident(b))
    a.terminate()
    a.wait()
    time.sleep(0.3)
    check(alive_id(watcher), "one of two servers stopped: the watcher still runs")
    b.terminate()
    b.wait()
    check(eventually(lambda: not alive_id(watcher)), "both servers stopped: the watcher ends")
    stand_in, stale = stale_id_for(server)
    check(watch(owner.pid, stale) == "", "only a stale PID: no watcher")
    check(owner.poll() is None and running(stand_in), "the owner and the stand-in still run")
    end_all(owner, stand_in)


def test_end():
    """end: SIGTERM, SIGKILL after the grace with one line each on stderr
    and status 3; a stale PID is not signalled."""
    plain, stubborn = server(), server(ignore_term=True)
    time.sleep(0.1)
    stand_in, stale = stale_id_for(server)
    out = subprocess.run([sys.executable, GUARD, "end", str(GRACE_S), ident(plain), stale],
                         stderr=subprocess.PIPE, text=True, timeout=PATIENCE_S)
    check(out.returncode == 0 and out.stderr == "", "end, all ended on SIGTERM: status 0, quiet (%d, %r)"
          % (out.returncode, out.stderr))
    check(eventually(lambda: not running(plain)), "end: the server is ended")
    check(running(stand_in), "end: the process that took a stopped server's PID is not signalled")
    out = subprocess.run([sys.executable, GUARD, "end", str(GRACE_S), ident(stubborn)],
                         stderr=subprocess.PIPE, text=True, timeout=PATIENCE_S)
    lines = out.stderr.splitlines()
    check(out.returncode == guard.KILLED and len(lines) == 1 and "pid %d" % stubborn.pid in lines[0]
          and "killed" in lines[0], "end, SIGTERM ignored: status 3, one line naming it (%d, %r)"
          % (out.returncode, out.stderr))
    check(not running(stubborn), "end: the one that ignores SIGTERM has ended when end returns")
    end_all(plain, stubborn, stand_in)


# Script, its extra arguments, the servers it starts, the tools it needs.
SCRIPTS = [("private_pulse.sh", [], ["server"], ["pulseaudio", "pactl"]),
           ("private_pipewire.sh", ["pulse"], ["pipewire", "pipewire-pulse", "wireplumber"],
            ["pipewire", "wireplumber", "pipewire-pulse", "pw-metadata"])]
SKIPPED = 77


def start_servers(script, extra, owner, folder):
    subprocess.run([os.path.join(HERE, script), "start", folder, str(owner.pid), *extra],
                   stdout=subprocess.DEVNULL, check=True, timeout=PATIENCE_S)
    ids = {}
    for path in glob.glob(os.path.join(folder, "*.id")):
        with open(path) as f:
            ids[os.path.basename(path)[:-3]] = f.read().strip()
    return ids


def stop_servers(script, folder):
    subprocess.run([os.path.join(HERE, script), "stop", folder], check=True, timeout=PATIENCE_S)


def test_private_servers(scratch):
    """Each script's stop ends its servers and the watcher; when the owner
    ends first, the watcher ends them; stop leaves alone a process that took
    a stopped server's PID."""
    ran = 0
    for script, extra, names, tools in SCRIPTS:
        if not all(shutil.which(t) for t in tools):
            print("skipped %s: needs %s" % (script, ", ".join(tools)))
            continue
        ran += 1
        folder = os.path.join(scratch, script)
        owner = subprocess.Popen(["sleep", "300"])
        ids = start_servers(script, extra, owner, folder)
        check(sorted(ids) == sorted(names + ["watcher"]) and all(alive_id(i) for i in ids.values()),
              "%s start: %s run" % (script, ", ".join(sorted(ids))))
        stop_servers(script, folder)
        check(not any(alive_id(i) for i in ids.values()), "%s stop: the servers and the watcher have ended" % script)

        ids = start_servers(script, extra, owner, folder)
        owner.kill()
        owner.wait()
        check(eventually(lambda: not any(alive_id(i) for i in ids.values())),
              "%s: the owner ended: the servers and the watcher end" % script)
        stop_servers(script, folder)

    if shutil.which("pulseaudio"):
        folder = os.path.join(scratch, "stale")
        owner = subprocess.Popen(["sleep", "300"])
        ids = start_servers("private_pulse.sh", [], owner, folder)
        pid, start = (int(v) for v in ids["server"].split(":"))
        os.kill(pid, signal.SIGKILL)
        check(eventually(lambda: not alive_id(ids["watcher"])), "the server died: its watcher ends")
        # Its PID now names another process; only the start time tells.
        stand_in = server()
        with open(os.path.join(folder, "server.id"), "w") as f:
            f.write("%d:%d\n" % (stand_in.pid, start))
        stop_servers("private_pulse.sh", folder)
        check(running(stand_in), "stop leaves alone the process that took the stopped server's PID")
        end_all(owner, stand_in)
    return ran


def main(argv):
    if argv[1:] == ["servers"]:
        import tempfile
        with tempfile.TemporaryDirectory(prefix="cantorel-guard.") as scratch:
            if not test_private_servers(scratch):
                print("SKIP: no sound server installed")
                return SKIPPED
        tests = ()
    else:
        tests = (test_owner_ends, test_zombie_owner, test_servers_stopped, test_end)
    for test in tests:
        print("--", test.__name__)
        test()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
