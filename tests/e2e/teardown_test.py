"""The end-to-end session's teardown ends everything a test started: a
program that ignores SIGTERM is killed after the grace period and the test
fails saying so; a test whose shell is killed still leaves nothing running.
Stand-ins take the program's and the desktop's places, so no display or
sound server is needed.

    teardown_test.py
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import guard  # noqa: E402

GRACE_S = 1
PATIENCE_S = 30
failures = []

# A test as the end-to-end tests are written: the session's scratch folder
# and trap, a helper as the desktop would be, the program, then an end.
TEST = r'''
set -euo pipefail
source "$1/session.sh"
report=$2 program=$3 ending=$4
e2e_scratch
sleep 300 &
e2e_guard $!
echo "helper $(process_id $!)" >>"$report"
e2e_spawn_program bash -c "$program"
echo "program $E2E_APP_ID" >>"$report"
echo "scratch $E2E_DIR" >>"$report"
echo "watchers ${E2E_WATCHERS[*]}" >>"$report"
sleep 0.2  # the stand-in has set its signals up
case $ending in
pass) echo PASS ;;
fail) e2e_fail "the test found a fault" ;;
killed) kill -KILL $$ ;;
esac
'''

PROGRAMS = {"ends on SIGTERM": "exec sleep 300", "ignores SIGTERM": "trap '' TERM; exec sleep 300"}


def check(ok, what):
    print("%s: %s" % ("ok" if ok else "FAIL", what))
    if not ok:
        failures.append(what)


def running(ident):
    pid, start = (int(v) for v in ident.split(":"))
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return guard.start_time(pid) == start and stat.rsplit(")", 1)[1].split()[0] != "Z"


def eventually(condition):
    deadline = time.monotonic() + PATIENCE_S
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


# Program, ending, the test's status, what stderr must hold line by line
# (beginnings), and whether the teardown itself ran (not when killed).
CASES = [
    ("ends on SIGTERM", "pass", 0, [], True),
    ("ignores SIGTERM", "pass", 1, ["FAIL: the program did not end on SIGTERM"], True),
    ("ignores SIGTERM", "fail", 1, ["FAIL: the test found a fault", "FAIL: the program did not end on SIGTERM"],
     True),
    ("ends on SIGTERM", "killed", -signal.SIGKILL, [], False),
    ("ignores SIGTERM", "killed", -signal.SIGKILL, [], False),
]


def run_case(scratch, program, ending, status, said, teardown):
    label = "program that %s, test that ends by %s" % (program, ending)
    report = os.path.join(scratch, "report")
    if os.path.exists(report):
        os.remove(report)
    env = dict(os.environ, CANTOREL_E2E_GRACE=str(GRACE_S), TMPDIR=scratch)
    out = subprocess.run(["bash", "-c", TEST, "test", HERE, report, PROGRAMS[program], ending],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                         timeout=PATIENCE_S)
    with open(report) as f:
        started = dict(line.rstrip("\n").split(" ", 1) for line in f)
    processes = [started["helper"], started["program"]] + started["watchers"].split()
    lines = out.stderr.splitlines()
    check(out.returncode == status, "%s: status %d (expected %d)" % (label, out.returncode, status))
    check(len(lines) == len(said) and all(line.startswith(s) for line, s in zip(lines, said)),
          "%s: stderr %r" % (label, out.stderr))
    if said and teardown:
        check("pid %s" % started["program"].split(":")[0] in lines[-1] and "killed" in lines[-1],
              "%s: the report names the program and that it was killed" % label)
    if teardown:
        left = [p for p in processes if running(p)]
        check(not left, "%s: nothing left running when the test has ended (%s)" % (label, left))
        check(not os.path.exists(started["scratch"]), "%s: the scratch folder is gone" % label)
    else:
        check(eventually(lambda: not any(running(p) for p in processes)),
              "%s: the watchers end the program, the helper and themselves" % label)


def main():
    with tempfile.TemporaryDirectory(prefix="cantorel-teardown.") as scratch:
        for case in CASES:
            run_case(scratch, *case)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
