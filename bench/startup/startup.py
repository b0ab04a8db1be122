"""Start-up cost of the program against a bare Qt window of the same parts:
time from exec to the main window mapped, and RSS and anonymous memory 2 s
later; runs interleaved, program then reference, medians and per-pair ratios;
then, from the last pair, the anonymous memory of each mapping where the two
differ.
Run by startup.sh, which provides the X server and the sound server.

    startup.py PROGRAM REFERENCE RUNS

CANTOREL_BENCH_VOICE=1 or 2 starts the program with the soft voice or the
piano chosen in its settings file (the reference has none);
CANTOREL_BENCH_SETTLE_S (default 2) is how long after the map memory is read,
so that a piano's load can be counted.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return -1


# A new thread's malloc arena starts on a 64 MiB boundary; a thread's stack is
# glibc's default 8 MiB.
ARENA_ALIGN = 64 << 20
THREAD_STACK_KB = 8192


def anonymous_by_mapping(pid):
    """kB of anonymous memory per mapping: a library's relocated data and
    .bss under its file name, anonymous mappings by what they hold."""
    kb = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                start = int(fields[0].split("-")[0], 16)
                path = fields[5] if len(fields) > 5 else ""
                name = os.path.basename(path) if path.startswith("/") else path
            elif fields[0] == "Size:":
                if not name:
                    if int(fields[1]) == THREAD_STACK_KB:
                        name = "(thread stacks)"
                    elif start % ARENA_ALIGN == 0:
                        name = "(malloc arenas of threads)"
                    else:
                        name = "(other anonymous)"
            elif fields[0] == "Anonymous:" and int(fields[1]):
                kb[name] = kb.get(name, 0) + int(fields[1])
    return kb


# A program still running this long after SIGTERM is killed, and said so.
GRACE_S = 10


def end(proc):
    proc.terminate()
    try:
        proc.wait(GRACE_S)
    except subprocess.TimeoutExpired:
        print("%s (pid %d) still ran %d s after SIGTERM; killed" % (proc.args[0], proc.pid, GRACE_S),
              file=sys.stderr)
        proc.kill()
        proc.wait()


VOICE = os.environ.get("CANTOREL_BENCH_VOICE", "")
SETTLE_S = float(os.environ.get("CANTOREL_BENCH_SETTLE_S", "2"))


def one_run(program):
    d = display.Display()
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    # A fresh folder each time: no settings file, as at a first start.
    folder = tempfile.mkdtemp(prefix="cantorel-startup.")
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy(program, copy)
    if VOICE and os.path.basename(program) == "cantorel":
        with open(os.path.join(folder, "cantorel.ini"), "w") as f:
            f.write("[Options]\nVoice=%s\n" % VOICE)
    start = time.monotonic()
    proc = subprocess.Popen([copy], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped = None
        while mapped is None:
            if time.monotonic() - start > 20:
                sys.exit("no window from %s" % program)
            while d.pending_events():
                e = d.next_event()
                if e.type == X.MapNotify and e.window.get_attributes().override_redirect == 0:
                    mapped = time.monotonic() - start
            time.sleep(0.0005)
        time.sleep(SETTLE_S)
        rss, anon = status_kb(proc.pid, "VmRSS:"), status_kb(proc.pid, "RssAnon:")
        maps = anonymous_by_mapping(proc.pid)
    finally:
        end(proc)
        shutil.rmtree(folder, ignore_errors=True)
    d.close()
    return mapped * 1000, rss, anon, maps


# Smaller differences are summed in one row.
MAPPING_ROW_KB = 8


def print_mappings(program, reference):
    print()
    print("%-40s %10s %10s %8s" % ("anonymous kB by mapping, last pair", "cantorel", "reference", "more"))
    rest = [0, 0]
    for name in sorted(set(program) | set(reference), key=lambda n: reference.get(n, 0) - program.get(n, 0)):
        a, b = program.get(name, 0), reference.get(name, 0)
        if abs(a - b) < MAPPING_ROW_KB:
            rest[0] += a
            rest[1] += b
        else:
            print("%-40s %10d %10d %+8d" % (name[:40], a, b, a - b))
    print("%-40s %10d %10d %+8d" % ("(the rest)", rest[0], rest[1], rest[0] - rest[1]))
    a, b = sum(program.values()), sum(reference.values())
    print("%-40s %10d %10d %+8d" % ("all", a, b, a - b))


def main(program, reference, runs):
    rows = {"cantorel": [], "reference": []}
    print("%4s %-10s %10s %9s %9s" % ("run", "program", "mapped ms", "RSS kB", "anon kB"))
    for i in range(1, runs + 1):
        for name, path in (("cantorel", program), ("reference", reference)):
            ms, rss, anon, maps = one_run(path)
            rows[name].append((ms, rss, anon, maps))
            print("%4d %-10s %10.1f %9d %9d" % (i, name, ms, rss, anon), flush=True)
    print()
    print("%-22s %10s %10s %8s   %s" % ("figure", "cantorel", "reference", "ratio", "ratio per pair"))
    for k, label in enumerate(("window mapped, ms", "RSS after 2 s, kB", "anonymous, kB")):
        a = [r[k] for r in rows["cantorel"]]
        b = [r[k] for r in rows["reference"]]
        pairs = [x / y for x, y in zip(a, b)]
        print("%-22s %10.1f %10.1f %8.2f   %s" % (label, statistics.median(a), statistics.median(b),
              statistics.median(pairs), " ".join("%.2f" % p for p in pairs)))
    print_mappings(rows["cantorel"][-1][3], rows["reference"][-1][3])


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
