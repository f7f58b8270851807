#!/usr/bin/env python3
"""Benchmark of fsm-explain: the trace against the cost of writing its bytes.

For texts of 1, 4, 16 and 64 MiB the program runs side by side with
`cat output.txt > copy.txt` in the same directory, the two alternating, each
timed run starting with its output file removed. The figures per size:
program / cat time (median and fastest), report throughput, time per text
byte, and peak RSS of the program itself minus the size of input.txt.

For the construction, the worst 400-byte patterns run with an empty text, so
that the run is the construction plus the table section; that run is set
against `cat` of the output it made, and both against the same pair for an
empty input (what starting a process costs).

For the start-up, the program runs on examples/abab (four bytes of text, a
report of 1 KB) side by side with `cat` of that report: with nothing to
compute, the difference is what starting the program costs beyond starting
any process.

    python3 bench/bench.py [--fs shm|disk|both] [--sizes 1,4,16,64] [--rounds 5]

Only public tools: Python 3, cat, sync and /usr/bin/time (for the peak RSS,
measured on the program itself and not on this harness, whose own peak a
forked child would inherit in its figure).
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

MiB = 1 << 20
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The text's pattern: borders of 3 and 1 bytes, so occurrences can overlap.
PATTERN = b"abaaba"
FILLER = b"abcd"


def make_text(size, seed):
    """size bytes over a small alphabet, with occurrences of PATTERN planted
    about every 64 bytes, one in four of them a pair that overlaps by its
    border (abaabaaba holds two occurrences)."""
    rng = random.Random(seed)
    table = bytes(FILLER[b % len(FILLER)] for b in range(256))
    # randbytes takes at most 2^31 bits at a time: the largest texts come in pieces.
    piece = 128 * MiB
    text = bytearray()
    for at in range(0, size, piece):
        text += rng.randbytes(min(piece, size - at)).translate(table)
    overlapping = PATTERN + PATTERN[3:]
    pos = rng.randrange(64)
    while pos + len(overlapping) <= size:
        piece = overlapping if rng.randrange(4) == 0 else PATTERN
        text[pos:pos + len(piece)] = piece
        pos += len(piece) + rng.randrange(16, 112)
    return bytes(text)


def storable_bytes():
    """Every byte value a line can hold: not 0, LF, CR or 26."""
    return bytes(b for b in range(1, 256) if b not in (0x0A, 0x0D, 0x1A))


def worst_patterns():
    """400-byte patterns that make the direct construction work hardest."""
    distinct = storable_bytes()
    return [
        # All 252 storable bytes, then the first 148 again: the most columns,
        # and a border of 148 bytes.
        ("252 distinct + border 148", distinct + distinct[:148]),
        # Long runs and long borders: in the last row every candidate matches
        # its byte and all but one of its pairs.
        ("b a^399", b"b" + b"a" * 399),
        ("a^399 b", b"a" * 399 + b"b"),
        ("a^199 b a^200", b"a" * 199 + b"b" + b"a" * 200),
        ("(ab)^200", b"ab" * 200),
        # Long borders and many columns at once.
        ("(a^15 x)^25, 25 bytes x", b"".join(b"a" * 15 + bytes([0x40 + k]) for k in range(25))),
    ]


def remove(*paths):
    for path in paths:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


# A command line prefix for every timed run (taskset, with --cpu).
PIN = []

# Text sizes in MiB: reports of about 1, 4, 16 and 64 MiB, and texts of 16
# and 64 MiB; with --large, reports of 4.7 and 9.5 GB, on the disk alone.
SIZES = [0.03, 0.11, 0.45, 1.8, 16, 64]
LARGE_SIZES = [128, 256]
LARGE_FREE_GB = 21

DEFAULT_NOTHREAD = os.path.join(ROOT, "build-nothread", "fsm-explain")


def build_nothread():
    """The build without threads, in build-nothread (the nothread preset's
    folder), the program alone."""
    folder = os.path.dirname(DEFAULT_NOTHREAD)
    print(f"Building the program without threads in {folder} (cmake --preset nothread, target fsm-explain)",
          flush=True)
    subprocess.check_call(["cmake", "--preset", "nothread"], cwd=ROOT, stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", folder, "-j", "--target", "fsm-explain"], cwd=ROOT,
                          stdout=subprocess.DEVNULL)


class Times:
    """One run: wall time, and the user and system CPU time of the process
    (all its threads), from the kernel's accounting of the finished child."""

    def __init__(self, wall, user, system):
        self.wall, self.user, self.system = wall, user, system

    @property
    def cpu(self):
        return self.user + self.system


def timed(argv, cwd, stdout_path=None, pin=None, wrap=()):
    """The times of one run, the opening of its output file included, on the
    CPUs of pin (a taskset list) when given, else on those of --cpu, under
    the command prefix wrap (nice, chrt, a cgroup) when given."""
    argv = (["taskset", "-c", pin] if pin is not None else PIN) + list(wrap) + argv
    out = open(stdout_path, "wb") if stdout_path is not None else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if stdout_path is not None:
            out.close()
    if child.returncode != 0:
        sys.exit(f"{argv[0]} failed with exit code {child.returncode} in {cwd}")
    return Times(elapsed, usage.ru_utime, usage.ru_stime)


def peak_rss_kib(program, cwd):
    """Peak RSS of the program itself, in KiB, from /usr/bin/time."""
    report = os.path.join(cwd, "rss.txt")
    subprocess.check_call(["/usr/bin/time", "-f", "%M", "-o", report, program], cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        kib = int(f.read().split()[-1])
    os.unlink(report)
    return kib


def side_by_side(program, cwd, rounds, settle, baseline=None):
    """Alternates the program and cat, and the baseline program after them
    when there is one; returns their lists of Times."""
    output = os.path.join(cwd, "output.txt")
    copy = os.path.join(cwd, "copy.txt")
    runs = {"program": [], "cat": [], "baseline": []}
    for _ in range(rounds):
        remove(output, copy)
        settle()
        runs["program"].append(timed([program], cwd))
        remove(copy)
        settle()
        runs["cat"].append(timed(["cat", "output.txt"], cwd, copy))
        if baseline is not None:
            remove(output, copy)
            settle()
            runs["baseline"].append(timed([baseline], cwd))
    remove(copy)
    return runs


def median(runs, what="wall"):
    return statistics.median(getattr(r, what) for r in runs)


def fastest(runs):
    return min(r.wall for r in runs)


def warm_up(program, cwd):
    """First writes into a new directory are sometimes slow: one untimed pair."""
    output = os.path.join(cwd, "output.txt")
    copy = os.path.join(cwd, "copy.txt")
    remove(output, copy)
    timed([program], cwd)
    timed(["cat", "output.txt"], cwd, copy)
    remove(copy)


def ms(seconds):
    return f"{seconds * 1e3:9.1f}"


def build_floor(cwd):
    """bench/floor.cc compiled into cwd: the floor of the trace's writes."""
    floor = os.path.join(cwd, "floor")
    compiler = os.environ.get("CXX", "c++")
    subprocess.check_call([compiler, "-O2", "-std=c++20", "-pthread", "-o", floor, os.path.join(HERE, "floor.cc")])
    return floor


def side_by_side_all(contenders, cwd, rounds, settle, pin, wrap=()):
    """Runs the contenders (name, argv, stdout file or None, files to remove
    first) in turn, rounds times over; returns their lists of Times."""
    runs = {name: [] for name, _, _, _ in contenders}
    for _ in range(rounds):
        for name, argv, stdout_path, stale in contenders:
            remove(*stale)
            settle()
            runs[name].append(timed(argv, cwd, stdout_path, pin, wrap))
    return runs


def cpus_of(pin):
    """The CPUs of a taskset list such as 4-7 or 4,5; those this process may
    run on when None."""
    if pin is None:
        return sorted(os.sched_getaffinity(0))
    cpus = []
    for part in pin.split(","):
        low, _, high = part.partition("-")
        cpus += range(int(low), int(high or low) + 1)
    return cpus


class Condition:
    """What else the machine does while the contenders run: nothing, busy
    loops beside them, a CPU quota, or the contenders at a low priority."""

    def __init__(self, name, busy_cpus=(), wrap=(), quota=None):
        self.name, self.busy_cpus, self.wrap, self.quota = name, busy_cpus, list(wrap), quota
        self.loops, self.cgroup = [], None

    def __enter__(self):
        for cpu in self.busy_cpus:
            self.loops.append(subprocess.Popen(["taskset", "-c", str(cpu), sys.executable, "-c", "while True: pass"]))
        if self.quota is not None:
            self.cgroup = make_quota_cgroup(self.quota)
            self.wrap = ["sh", "-c", f'echo $$ > {self.cgroup}/cgroup.procs && exec "$@"', "sh"] + self.wrap
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
            loop.wait()
        if self.cgroup is not None:
            os.rmdir(self.cgroup)


def make_quota_cgroup(percent):
    """A fresh cgroup whose processes may have `percent` % of one processor,
    cgroup v1's cpu controller or v2's cpu.max; needs root."""
    name = f"fsm-bench-{os.getpid()}"
    period = 100000
    quota = period * percent // 100
    v1 = "/sys/fs/cgroup/cpu"
    try:
        if os.path.exists(os.path.join(v1, "cpu.cfs_quota_us")):
            path = os.path.join(v1, name)
            os.mkdir(path)
            with open(os.path.join(path, "cpu.cfs_period_us"), "w") as f:
                f.write(str(period))
            with open(os.path.join(path, "cpu.cfs_quota_us"), "w") as f:
                f.write(str(quota))
        else:
            path = os.path.join("/sys/fs/cgroup", name)
            os.mkdir(path)
            with open(os.path.join(path, "cpu.max"), "w") as f:
                f.write(f"{quota} {period}")
    except OSError as e:
        sys.exit(f"no cgroup with a CPU quota can be made here ({e}): the quota condition needs root and the cpu"
                 " controller")
    return path


def conditions_for(names, pin, quota_percent):
    """The conditions named (none, busy, quota, nice, idle) for contenders
    pinned to pin: busy is one busy loop on the first of its CPUs; nice and
    idle run the contenders at nice 19 or SCHED_IDLE among a busy loop on
    each of its CPUs; quota runs them in a cgroup allowed quota_percent % of
    one processor."""
    cpus = cpus_of(pin)
    made = {
        "none": lambda: Condition("none"),
        "busy": lambda: Condition("one busy", busy_cpus=cpus[:1]),
        "quota": lambda: Condition(f"quota {quota_percent}%", quota=quota_percent),
        "nice": lambda: Condition("nice 19", busy_cpus=cpus, wrap=["nice", "-n", "19"]),
        "idle": lambda: Condition("SCHED_IDLE", busy_cpus=cpus, wrap=["chrt", "-i", "0"]),
    }
    return [made[n]() for n in names]


def text_label(size):
    return f"{size:g}"


def bench_texts(program, cwd, sizes, rounds, settle, placements, on_disk, nothread=None, baseline=None,
                conditions=("none",), condition_sizes=(), quota_percent=20):
    print(f"Trace: pattern {PATTERN.decode()}, text over {FILLER.decode()} with planted and overlapping occurrences")
    print("Per text size, placement and condition, in turn each round: the program, cat of its report, the nothread"
          " build, the floor (the same bytes from three cache-hot 256 KiB buffers, whole aligned writes"
          + (", the same reservation" if on_disk else "") + "), the floor in turns (floor2: two threads writing"
          " cache-hot chunks of 458,752 bytes in turns)" + (", the baseline" if baseline else "") + ".")
    print("Times in ms: wall median (fastest), user + system CPU medians of all threads; ratios of the wall medians,"
          " and cpu/nt the program's CPU median over the nothread build's; report in MB; RSS: peak RSS minus the size"
          " of input.txt, MiB. Reports under 64 MB get four times the rounds, but under a condition.")
    floor = build_floor(cwd)
    output = os.path.join(cwd, "output.txt")
    copy = os.path.join(cwd, "copy.txt")
    names = ["program", "cat"] + (["nothread"] if nothread else []) + ["floor", "floor2"] + (["baseline"] if baseline else [])
    header = f"{'T MiB':>6} {'report':>6} {'cores':>8} {'with':>10} |" + "".join(f" {n:>19} |" for n in names)
    header += f" {'/cat':>5} {'/floor':>6} {'/fl2':>5}" + (f" {'/nothr':>6} {'cpu/nt':>6}" if nothread else "")
    header += (f" {'/base':>5}" if baseline else "")
    header += f" | {'MB/s':>5} {'ns/B':>5} | {'RSS':>4}" + (f" {'RSS nt':>6}" if nothread else "")
    print(header)
    for size in sizes:
        text = make_text(int(size * MiB), seed=int(size * 1000))
        data = text + b"\r\n" + PATTERN + b"\r\n"
        input_path = os.path.join(cwd, "input.txt")
        with open(input_path, "wb") as f:
            f.write(data)
        del text
        warm_up(program, cwd)
        rss = peak_rss_kib(program, cwd) * 1024 - len(data)
        rss_nothread = peak_rss_kib(nothread, cwd) * 1024 - len(data) if nothread else None
        report_bytes = os.path.getsize(output)
        floor_output = os.path.join(cwd, "floor.txt")
        floor_argv = [floor] + (["--reserve"] if on_disk else []) + ["floor.txt", str(report_bytes)]
        floor2_argv = [floor, "--turns"] + floor_argv[1:]
        # Each run starts with no other output than the report that cat
        # copies: a third copy of a 2 GB report would crowd memory.
        every = [output, copy, floor_output]
        contenders = [("program", [program], None, every),
                      ("cat", ["cat", "output.txt"], copy, [copy, floor_output])]
        if nothread:
            contenders.append(("nothread", [nothread], None, every))
        contenders.append(("floor", floor_argv, None, every))
        contenders.append(("floor2", floor2_argv, None, every))
        if baseline:
            contenders.append(("baseline", [baseline], None, every))
        size_rounds = rounds * 4 if report_bytes < 64e6 else rounds
        for label, pin in placements:
            for condition in conditions_for(conditions if size in condition_sizes else ["none"], pin, quota_percent):
                with condition:
                    runs = side_by_side_all(contenders, cwd, size_rounds if condition.name == "none" else rounds,
                                            settle, pin, condition.wrap)
                pm = median(runs["program"])
                row = f"{text_label(size):>6} {report_bytes / 1e6:6.0f} {label:>8} {condition.name:>10} |"
                for n in names:
                    r = runs[n]
                    row += f" {median(r) * 1e3:7.1f} ({fastest(r) * 1e3:6.1f}) {median(r, 'cpu') * 1e3:4.0f} |"
                row += f" {pm / median(runs['cat']):5.2f} {pm / median(runs['floor']):6.2f}"
                row += f" {pm / median(runs['floor2']):5.2f}"
                if nothread:
                    row += f" {pm / median(runs['nothread']):6.2f}"
                    row += f" {median(runs['program'], 'cpu') / median(runs['nothread'], 'cpu'):6.2f}"
                if baseline:
                    row += f" {pm / median(runs['baseline']):5.2f}"
                row += f" | {report_bytes / pm / 1e6:5.0f} {pm / (size * MiB) * 1e9:5.1f} | {rss / MiB:4.1f}"
                if nothread:
                    row += f" {rss_nothread / MiB:6.1f}"
                print(row, flush=True)
                remove(copy, floor_output)
        remove(output, input_path)
        settle()


def bench_construction(program, cwd, rounds, settle):
    print()
    print("Construction: 400-byte patterns with an empty text, against cat of the output they make")
    input_path = os.path.join(cwd, "input.txt")
    empty = ("empty input (process start)", b"")
    # The process start is measured before and after the patterns; the
    # smaller of the two stands for it.
    cases = [empty] + worst_patterns() + [empty]
    print(f"{'pattern':>28} {'cols':>4} {'table KB':>8} | {'prog med':>8} {'prog min':>8} {'cat med':>8} {'cat min':>8} ms |"
          f" {'ratio med':>9}")
    results = []
    for name, pattern in cases:
        with open(input_path, "wb") as f:
            f.write(b"\r\n" + pattern + b"\r\n" if pattern else b"")
        for _ in range(3):
            warm_up(program, cwd)
        report_bytes = os.path.getsize(os.path.join(cwd, "output.txt"))
        runs = side_by_side(program, cwd, rounds, settle)
        prog, cat = runs["program"], runs["cat"]
        pm, cm = median(prog), median(cat)
        results.append((name, pattern, pm, cm))
        print(f"{name:>28} {len(set(pattern)):4d} {report_bytes / 1e3:8.1f} | {pm * 1e3:8.2f} {fastest(prog) * 1e3:8.2f}"
              f" {cm * 1e3:8.2f} {fastest(cat) * 1e3:8.2f}    | {pm / cm:9.3f}")
    remove(os.path.join(cwd, "output.txt"), input_path)
    base_prog = min(r[2] for r in results if not r[1])
    base_cat = min(r[3] for r in results if not r[1])
    print(f"Less the process start (program {base_prog * 1e3:.2f} ms, cat {base_cat * 1e3:.2f} ms), medians:")
    print(f"{'pattern':>28} | {'construction + table':>20} {'writing the output':>18} ms")
    for name, pattern, pm, cm in results:
        if pattern:
            print(f"{name:>28} | {(pm - base_prog) * 1e3:20.2f} {(cm - base_cat) * 1e3:18.2f}")


def bench_startup(program, cwd, rounds, settle):
    print()
    print("Start-up: examples/abab, against cat of its report")
    example = os.path.join(ROOT, "examples", "abab")
    shutil.copy(os.path.join(example, "input.txt"), cwd)
    for _ in range(3):
        warm_up(program, cwd)
    with open(os.path.join(cwd, "output.txt"), "rb") as made, \
            open(os.path.join(example, "expected-output.txt"), "rb") as expected:
        if made.read() != expected.read():
            sys.exit(f"{program} does not write the expected report of {example}")
    runs = side_by_side(program, cwd, rounds, settle)
    prog, cat = runs["program"], runs["cat"]
    pm, cm = median(prog), median(cat)
    print(f"{'runs':>5} | {'prog med':>8} {'prog min':>8} {'cat med':>8} {'cat min':>8} ms |"
          f" {'prog - cat med':>14} {'min':>6} ms | {'ratio med':>9}")
    print(f"{rounds:5d} | {pm * 1e3:8.3f} {fastest(prog) * 1e3:8.3f} {cm * 1e3:8.3f} {fastest(cat) * 1e3:8.3f}    |"
          f" {(pm - cm) * 1e3:14.3f} {(fastest(prog) - fastest(cat)) * 1e3:6.3f}    | {pm / cm:9.3f}")
    remove(os.path.join(cwd, "output.txt"), os.path.join(cwd, "input.txt"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fs", choices=["shm", "disk", "both"], default="both",
                        help="where the files go: tmpfs (/dev/shm), the disk, or both in turn")
    parser.add_argument("--disk-dir", default="/tmp",
                        help="a directory on the disk to work under (default /tmp)")
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "fsm-explain"),
                        help="the fsm-explain to measure (default build/fsm-explain)")
    parser.add_argument("--baseline", default=None,
                        help="another fsm-explain (an earlier build) run in turn with the program and cat on the"
                             " texts, for the CPU cost of the one against the other")
    parser.add_argument("--nothread", default=DEFAULT_NOTHREAD,
                        help="the build without a writer thread (the nothread preset's), run in turn with the"
                             " program on the texts; 'none' leaves it out")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)),
                        help="text sizes in MiB (default: reports of about 1, 4, 16 and 64 MiB, and texts of 16 and"
                             " 64 MiB, reports of 0.6 and 2.3 GB)")
    parser.add_argument("--large", action="store_true",
                        help=f"also texts of {' and '.join(map(str, LARGE_SIZES))} MiB (reports of 4.7 and 9.5 GB),"
                             f" on the disk alone: needs {LARGE_FREE_GB} GB free under --disk-dir for the report and"
                             " cat's copy")
    parser.add_argument("--conditions", default="none",
                        help="what else runs meanwhile, each in turn: none, busy (a busy loop on the placement's"
                             " first CPU), quota (a cgroup's quota of --quota %% of one processor), nice (nice 19"
                             " among a busy loop on each CPU), idle (SCHED_IDLE among them); comma-separated")
    parser.add_argument("--condition-sizes", default="0.45",
                        help="the text sizes (MiB, among --sizes) that run under the conditions other than none")
    parser.add_argument("--quota", type=int, default=20, help="the quota condition's percent of one processor")
    parser.add_argument("--placements", default="all,two,one",
                        help="on which CPUs the texts run: all (those of --cpu, else every one), two (--two-cores),"
                             " one (--one-core), comma-separated")
    parser.add_argument("--two-cores", default="0,1", help="the CPUs of the two-core placement (default 0,1)")
    parser.add_argument("--one-core", default="0", help="the CPU of the one-core placement (default 0)")
    parser.add_argument("--rounds", type=int, default=5, help="timed runs of each of the two, per size")
    parser.add_argument("--construction-rounds", type=int, default=30)
    parser.add_argument("--startup-rounds", type=int, default=200)
    parser.add_argument("--no-sync", action="store_true",
                        help="do not sync before each timed run on the disk")
    parser.add_argument("--cpu", default=None,
                        help="run the program and cat on these CPUs (a taskset list such as 2,3: the program"
                             " writes its report from a second thread), for steadier times on a busy machine")
    parser.add_argument("--skip-texts", action="store_true")
    parser.add_argument("--skip-construction", action="store_true")
    parser.add_argument("--skip-startup", action="store_true")
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}: build it first (cmake -S . -B build && cmake --build build -j)")
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    if baseline is not None and not os.access(baseline, os.X_OK):
        sys.exit(f"no baseline program at {baseline}")
    sizes = [float(s) for s in args.sizes.split(",") if s]
    condition_sizes = [float(s) for s in args.condition_sizes.split(",") if s]
    conditions = [c for c in args.conditions.split(",") if c]
    nothread = None
    if args.nothread != "none":
        nothread = os.path.abspath(args.nothread)
        if not os.access(nothread, os.X_OK) and nothread == DEFAULT_NOTHREAD:
            build_nothread()
        if not os.access(nothread, os.X_OK):
            sys.exit(f"no nothread build at {nothread}: build it (cmake --preset nothread && cmake --build"
                     " build-nothread -j --target fsm-explain), or give --nothread none")
    known = {"all": ("all", args.cpu), "two": (args.two_cores, args.two_cores), "one": (args.one_core, args.one_core)}
    placements = [known[p] for p in args.placements.split(",") if p]
    if args.cpu is not None:
        PIN[:] = ["taskset", "-c", args.cpu]
    places = {"shm": ["/dev/shm"], "disk": [args.disk_dir], "both": ["/dev/shm", args.disk_dir]}[args.fs]

    print(f"{time.strftime('%Y-%m-%d %H:%M %Z')}, nproc {os.cpu_count()}, program {program}"
          + (f", baseline {baseline}" if baseline else "")
          + (f", nothread {nothread}" if nothread else "")
          + (f", pinned to CPUs {args.cpu}" if args.cpu is not None else ""))
    for place in places:
        cwd = os.path.join(place, f"fsm-bench-{os.getpid()}")
        os.makedirs(cwd)
        on_disk = place != "/dev/shm"
        settle = (lambda: os.sync()) if on_disk and not args.no_sync else (lambda: None)
        kind = subprocess.run(["df", "--output=fstype", cwd], capture_output=True, text=True).stdout.split()[-1]
        print()
        print(f"=== {cwd} ({'disk' if on_disk else 'tmpfs'}, {kind})" +
              (", sync before each timed run" if on_disk and not args.no_sync else ""))
        try:
            if not args.skip_texts:
                here_sizes = sizes + (LARGE_SIZES if args.large and on_disk else [])
                if args.large and on_disk and shutil.disk_usage(cwd).free < LARGE_FREE_GB * 1e9:
                    sys.exit(f"--large needs {LARGE_FREE_GB} GB free under {cwd}")
                bench_texts(program, cwd, here_sizes, args.rounds, settle, placements, on_disk, nothread, baseline,
                            conditions, condition_sizes, args.quota)
            if not args.skip_construction:
                bench_construction(program, cwd, args.construction_rounds, settle)
            if not args.skip_startup:
                bench_startup(program, cwd, args.startup_rounds, settle)
        finally:
            shutil.rmtree(cwd, ignore_errors=True)


if __name__ == "__main__":
    main()
