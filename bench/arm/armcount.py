#!/usr/bin/python3
"""Instruction counts of the library and its peers under qemu-user.

Runs the count drivers (bench/arm/ours.cc, bench/arm/peers/peers.cc) under qemu
with the counting plugin (bench/arm/plugin/insn_count.c) and turns their
reports into per-call counts: each job runs N calls and N more, and a call
counts (count after 2N - count after N) / N, so one-time work drops out.

  armcount.py measure --out FILE [--peers DIR] [--sizes ...] [--jobs ...]
  armcount.py table FILE [--readme bench/README.md]
  armcount.py check [--update] [--baseline FILE]
  armcount.py profile JOB [--compiler gcc] [--target armv7-neon] [--size WxH] [--blocks N]
  armcount.py capi [--readme bench/README.md] [--compilers gcc clang]
  armcount.py capture [--sizes ...]
  armcount.py presets

The presets' build folders (build/armv7, build/arm64 and their clang
twins when the presets exist) must hold the built library and
folvex_armcount (and, for `capi`, libfolvex.so and folvex_armcount_capi, the
same jobs through the C interface); scripts/bench-arm.sh and
scripts/test-stages/arm-counts.sh build them first.
"""
import argparse
import bisect
import concurrent.futures
import datetime
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
BASELINE = os.path.join(ROOT, "bench", "arm", "baseline.txt")
README = os.path.join(ROOT, "bench", "README.md")
SIZES = ["640x480", "1920x1080"]
CALLS = 2
# A NEON count more than this far above its baseline fails the check; as
# far below, the check says the baseline is due for an update.
TOLERANCE = 0.03
# A job through the C interface counts within this of its native method.
CAPI_TOLERANCE = 0.02


@dataclass
class Target:
    arch: str        # the preset's architecture: armv7 or arm64
    qemu: list       # the emulator and its CPU
    sysroot: str     # qemu -L for our driver
    library: str     # the shipped library's file name
    nm: str


TARGETS = {
    "armv7-neon": Target("armv7", ["qemu-arm", "-cpu", "cortex-a15"], "/usr/arm-linux-gnueabihf",
                         "libfolvex_image-v7a.so", "arm-linux-gnueabihf-nm"),
    "armv7-plain": Target("armv7", ["qemu-arm", "-cpu", "cortex-r5f"], "/usr/arm-linux-gnueabihf",
                          "libfolvex_image-v7a.so", "arm-linux-gnueabihf-nm"),
    "arm64": Target("arm64", ["qemu-aarch64"], "/usr/aarch64-linux-gnu", "libfolvex_image.so",
                    "aarch64-linux-gnu-nm"),
}
NEON_TARGETS = ["armv7-neon", "arm64"]
# Each compiler's presets: the architecture plus this suffix. A compiler
# takes part once both of its presets exist.
COMPILERS = {"gcc": "", "clang": "-clang"}


def preset(compiler, target):
    return TARGETS[target].arch + COMPILERS[compiler]


def available_compilers():
    with open(os.path.join(ROOT, "CMakePresets.json")) as f:
        names = {p["name"] for p in json.load(f)["configurePresets"]}
    return [c for c in COMPILERS if all(a + COMPILERS[c] in names for a in ("armv7", "arm64"))]


def plugin_path():
    for compiler in available_compilers():
        for arch in ("armv7", "arm64"):
            path = os.path.join(ROOT, "build", arch + COMPILERS[compiler], "bench", "arm", "insn_count.so")
            if os.path.exists(path):
                return path
    sys.exit("no build/<preset>/bench/arm/insn_count.so: build an ARM preset first")


@dataclass
class Count:
    side: str       # "ours" or "peer"
    compiler: str   # ours: the compiler; peers: the compiler that built the driver
    target: str
    job: str
    size: str
    label: str
    own: float      # instructions per call in the counted objects' own code
    runtime: float  # ... in the C and C++ runtime they call
    first: float    # own instructions of the first N calls, over N
    neon_share: float = None  # peers: share of own instructions in *_NEON functions
    profile: dict = field(default_factory=dict)  # (object, base, address) -> instructions per call
    block_sizes: dict = field(default_factory=dict)  # (object, base, address) -> instructions per execution


def run_driver(command, args, profile=False):
    """Runs one driver under qemu with the plugin; returns its jobs' counts
    as (job line fields, per-slot counts per call, first-batch counts,
    objects, per-block counts per call)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "counts")
        cmd = command[:-1] + ["-plugin", f"file={plugin_path()},out={out}", command[-1]] + args
        if profile:
            cmd.append("--profile")
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"{' '.join(cmd)} failed ({run.returncode}):\n{run.stderr}")
        # A method that rejected its arguments did no work worth counting.
        logged = [line for line in run.stderr.splitlines() if "/Folvex: " in line]
        if logged:
            sys.exit(f"{' '.join(cmd)}: the library logged\n" + "\n".join(logged[:5]))
        reports, blocks, sizes = {}, {}, {}
        with open(out) as f:
            for line in f:
                fields = line.split()
                if fields[0] == "report":
                    reports[int(fields[1])] = [int(n) for n in fields[2:]]
                elif fields[0] == "block":
                    tag, slot, vaddr, n = int(fields[1]), int(fields[2]), int(fields[3], 16), int(fields[5])
                    blocks.setdefault(tag, {})[(slot, vaddr)] = n
                    sizes[(slot, vaddr)] = int(fields[4])
    objects, jobs = {}, []
    for line in run.stdout.splitlines():
        fields = line.split()
        if fields[0] == "object":
            objects[int(fields[1])] = {"own": fields[2] == "own", "name": fields[3], "base": int(fields[6], 16)}
        elif fields[0] == "job":
            jobs.append({"tag": int(fields[1]), "job": fields[2], "size": fields[3], "calls": int(fields[4]),
                         "label": " ".join(fields[5:])})
    results = []
    for job in jobs:
        t, n = job["tag"], job["calls"]
        first, both = reports.get(2 * t), reports.get(2 * t + 1)
        if first is None or both is None:
            sys.exit(f"no reports for {job['job']} {job['size']}: is the plugin loaded?")
        per_call = [(b - a) / n for a, b in zip(first, both)]
        per_block = {}
        if profile:
            before = blocks.get(2 * t, {})
            for key, count in blocks.get(2 * t + 1, {}).items():
                delta = (count - before.get(key, 0)) / n
                if delta:
                    per_block[key] = delta
        results.append((job, per_call, [a / n for a in first], objects, per_block, sizes))
    return results


def to_counts(side, compiler, target, results):
    counts = []
    for job, per_call, first, objects, per_block, sizes in results:
        own = sum(c for s, c in enumerate(per_call) if s in objects and objects[s]["own"])
        runtime = sum(c for s, c in enumerate(per_call) if s in objects and not objects[s]["own"])
        first_own = sum(c for s, c in enumerate(first) if s in objects and objects[s]["own"])
        counts.append(Count(side, compiler, target, job["job"], job["size"], job["label"], own, runtime, first_own,
                            profile={(objects[s]["name"], objects[s]["base"], a): c
                                     for (s, a), c in per_block.items()},
                            block_sizes={(objects[s]["name"], objects[s]["base"], a): sizes[(s, a)]
                                         for (s, a) in per_block}))
    return counts


def our_command(compiler, target):
    t = TARGETS[target]
    build = os.path.join(ROOT, "build", preset(compiler, target))
    driver = os.path.join(build, "bench", "arm", "folvex_armcount")
    library = os.path.join(build, t.library)
    for path in (driver, library):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build preset {preset(compiler, target)} first")
    return t.qemu + ["-L", t.sysroot, driver], [library]


def peer_command(peers, target):
    t = TARGETS[target]
    sysroot = os.path.join(peers, "arm64-root") if t.arch == "arm64" else t.sysroot
    driver = os.path.join(peers, t.arch, "folvex_armcount_peers")
    if not os.path.exists(driver):
        sys.exit(f"missing {driver}: scripts/bench-arm.sh builds it")
    return t.qemu + ["-L", sysroot, driver], []


def capi_command(compiler, target):
    """The C interface's driver and libfolvex of a preset, as our_command."""
    t = TARGETS[target]
    build = os.path.join(ROOT, "build", preset(compiler, target))
    driver = os.path.join(build, "bench", "arm", "folvex_armcount_capi")
    library = os.path.join(build, "libfolvex.so")
    for path in (driver, library):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build preset {preset(compiler, target)} first")
    return t.qemu + ["-L", t.sysroot, driver], [library]


def options(sizes, jobs, calls, command=None):
    """The driver's options; with `command`, only the jobs that driver has."""
    opts = [f"--sizes={','.join(sizes)}", f"--calls={calls}"]
    if jobs and command:
        listed = subprocess.run(command + ["--list"], capture_output=True, text=True, check=True).stdout
        known = {line.split("\t")[0] for line in listed.splitlines()}
        jobs = [j for j in jobs if j in known] or ["none"]
    if jobs:
        opts.append(f"--jobs={','.join(jobs)}")
    return opts


def measure_ours(compilers, targets, sizes, jobs=None, calls=CALLS, profile=False):
    tasks = []
    for compiler in compilers:
        for target in targets:
            command, extra = our_command(compiler, target)
            tasks.append((compiler, target, command, extra + options(sizes, jobs, calls)))
    return run_tasks("ours", tasks, profile)


def run_tasks(side, tasks, profile):
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, len(tasks) or 1)) as pool:
        futures = [(c, t, pool.submit(run_driver, cmd, args, profile)) for c, t, cmd, args in tasks]
        counts = []
        for compiler, target, future in futures:
            counts += to_counts(side, compiler, target, future.result())
    return counts


# ---- symbols ---------------------------------------------------------------

def symbols(nm, path):
    """Sorted (address, name) of the functions of an ELF file."""
    run = subprocess.run([nm, "-C", "--defined-only", "-n", path], capture_output=True, text=True)
    if run.returncode != 0 or not run.stdout.strip():
        run = subprocess.run([nm, "-C", "-D", "--defined-only", "-n", path], capture_output=True, text=True)
    table = []
    for line in run.stdout.splitlines():
        m = re.match(r"([0-9a-f]+) ([tTwWiI]) (.*)", line)
        if m:
            table.append((int(m.group(1), 16) & ~1, m.group(3)))  # Thumb functions have bit 0 set
    table.sort()
    return table


def function_of(table, address):
    """The name of the last function of the sorted table that starts at or before the address."""
    i = bisect.bisect_right(table, address, key=lambda entry: entry[0])
    return table[i - 1][1] if i else "?"


def by_function(count, files, nm):
    """Instructions per call by function, from a count's per-block profile."""
    tables, totals = {}, {}
    for (name, base, address), n in count.profile.items():
        path = files.get(name)
        if path is None:
            key = name.lstrip("/")
        else:
            if path not in tables:
                tables[path] = symbols(nm, path)
            key = function_of(tables[path], address - base)
        totals[key] = totals.get(key, 0) + n
    return sorted(totals.items(), key=lambda kv: -kv[1])


# ---- formatting ------------------------------------------------------------

def fmt_count(n):
    if n is None:
        return ""
    if n >= 1e6:
        return f"{n / 1e6:.2f} M"
    if n >= 1e3:
        return f"{n / 1e3:.1f} k"
    return f"{n:.0f}"


def fmt_ratio(r, miss=False):
    if r is None:
        return ""
    text = f"{r:.2f}"
    return f"**{text}**" if miss else text


def size_key(size):
    w, h = size.split("x")
    return int(w) * int(h)


# ---- measure ---------------------------------------------------------------

def measure(args):
    compilers = available_compilers()
    counts = measure_ours(compilers, list(TARGETS), args.sizes, args.jobs, args.calls)
    peers_info = {}
    if args.peers:
        tasks = []
        for target in TARGETS:
            if target == "armv7-plain":
                continue  # libyuv's NEON rows are the peer; its C rows are not timed
            command, extra = peer_command(args.peers, target)
            opts = options(args.sizes, args.jobs, args.calls, command)
            if opts[-1] != "--jobs=none":
                tasks.append(("gcc", target, command, extra + opts))
        peer_counts = run_tasks("peer", tasks, profile=True)
        for c in peer_counts:
            arch = TARGETS[c.target].arch
            yuv = os.path.join(args.peers, arch, "libyuv.so")
            funcs = by_function(c, {"/libyuv.so": yuv}, TARGETS[c.target].nm)
            total = sum(n for f, n in funcs if f not in ("libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"))
            neon = sum(n for f, n in funcs if "_NEON" in f)
            if c.label.startswith("libyuv") and total:
                c.neon_share = neon / total
            c.profile, c.block_sizes = {}, {}
        counts += peer_counts
        src = [d for d in os.listdir(os.path.join(args.peers, "src")) if d.startswith("libyuv-")]
        peers_info["libyuv"] = src[0].split("-", 1)[1] if src else "?"
    tools = {}
    for compiler in compilers:
        for arch, target in (("armv7", "armv7-neon"), ("arm64", "arm64")):
            tools[f"{compiler} {arch}"] = compiler_version(os.path.join(ROOT, "build", preset(compiler, target)))
    qemu = subprocess.run(["qemu-arm", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    result = {"date": datetime.date.today().isoformat(), "qemu": qemu, "compilers": tools, "peers": peers_info,
              "calls": args.calls, "counts": [{k: v for k, v in vars(c).items() if k not in ("profile", "block_sizes")}
                         for c in counts]}
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)


def compiler_version(build):
    """The compiler and version a build folder's CMake found, e.g. "GNU 12.2.0"."""
    for path in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
        with open(path) as f:
            text = f.read()
        ident = re.search(r'set\(CMAKE_CXX_COMPILER_ID "([^"]*)"\)', text)
        version = re.search(r'set\(CMAKE_CXX_COMPILER_VERSION "([^"]*)"\)', text)
        if ident and version:
            return f"{ident.group(1)} {version.group(1)}"
    return "?"


# ---- table -----------------------------------------------------------------

def table(args):
    with open(args.results) as f:
        data = json.load(f)
    counts = [Count(**c) for c in data["counts"]]
    text = render(data, counts)
    if args.readme:
        write_section(args.readme, "arm-counts", text)
    else:
        print(text, end="")


def write_section(readme, name, text):
    """Replaces what stands between <!-- NAME:begin --> and <!-- NAME:end -->."""
    with open(readme) as f:
        content = f.read()
    begin, end = f"<!-- {name}:begin -->", f"<!-- {name}:end -->"
    if begin not in content or end not in content:
        sys.exit(f"{readme} has no {begin} ... {end} section")
    head, rest = content.split(begin, 1)
    with open(readme, "w") as f:
        f.write(head + begin + "\n" + text + end + rest.split(end, 1)[1])


def total(c):
    return c.own + c.runtime


def cell(c):
    """A count's own code, plus the runtime it called where that matters."""
    if c is None:
        return ""
    text = fmt_count(c.own)
    if c.runtime >= 1000 and c.runtime > 0.01 * c.own:
        text += f" + {fmt_count(c.runtime)} rt"
    return text


def ratio(a, b):
    return total(a) / total(b) if a and b and total(b) else None


def render(data, counts):
    ours = {(c.compiler, c.target, c.job, c.size): c for c in counts if c.side == "ours"}
    compilers = [c for c in COMPILERS if any(k[0] == c for k in ours)]
    jobs = sorted({(k[2], k[3]) for k in ours}, key=lambda js: (js[0], size_key(js[1])))
    versions = ", ".join(f"{k} {v}" for k, v in data["compilers"].items())
    lines = [f"One run of `scripts/bench-arm.sh` on {data['date']}: {data['qemu']}; {versions}; "
             f"RelWithDebInfo as the presets build the library; N = {data['calls']}"
             + (f"; libyuv {data['peers']['libyuv']}" if data["peers"].get("libyuv") else "") + ".", ""]

    # The 4x target holds for the methods whose work grows with the frame.
    def grows(job):
        small = ours.get((compilers[0], "armv7-neon", job, SIZES[0]))
        large = ours.get((compilers[0], "armv7-neon", job, SIZES[-1]))
        return bool(small and large and total(large) > 1.5 * total(small))

    head = ["job", "size"]
    for c in compilers:
        head += [f"{c} armv7 NEON", f"{c} armv7 plain", f"{c} plain/NEON"]
    head += [f"{c} arm64" for c in compilers]
    lines += ["| " + " | ".join(head) + " |", "|---|---|" + "---:|" * (len(head) - 2)]
    for job, size in jobs:
        row = [job, size]
        for c in compilers:
            neon, plain = ours.get((c, "armv7-neon", job, size)), ours.get((c, "armv7-plain", job, size))
            r = ratio(plain, neon)
            row += [cell(neon), cell(plain), fmt_ratio(r, miss=r is not None and r < 4 and grows(job))]
        row += [cell(ours.get((c, "arm64", job, size))) for c in compilers]
        lines.append("| " + " | ".join(row) + " |")
    lines.append("")

    peers = [c for c in counts if c.side == "peer"]
    if peers:
        keys = sorted({(c.job, c.size, c.label) for c in peers}, key=lambda t: (t[0], size_key(t[1]), t[2]))
        head = ["job", "size", "peer"]
        for arch in ("armv7", "arm64"):
            head += [f"{arch} peer"] + [f"{arch} {c}/peer" for c in compilers]
        head.append("peer's NEON rows")
        lines += ["| " + " | ".join(head) + " |", "|---|---|---|" + "---:|" * (len(head) - 4) + "---|"]
        for job, size, label in keys:
            row = [job, size, label]
            shares = []
            for target in NEON_TARGETS:
                peer = next((p for p in peers if (p.job, p.size, p.label, p.target) == (job, size, label, target)),
                            None)
                row.append(cell(peer))
                for c in compilers:
                    r = ratio(ours.get((c, target, job, size)), peer)
                    row.append(fmt_ratio(r, miss=r is not None and r > 1))
                if peer and peer.neon_share is not None:
                    shares.append(f"{100 * peer.neon_share:.0f} %")
            row.append(" / ".join(shares) if shares else "NEON baseline build")
            lines.append("| " + " | ".join(row) + " |")
        lines.append("")
    lines += misses(ours, peers, compilers, grows)
    return "\n".join(lines)


def misses(ours, peers, compilers, grows):
    """One line per compiler: the targets missed at the largest size."""
    size = SIZES[-1]
    lines = [f"Targets missed at {size}:", ""]
    for c in compilers:
        plain, fixed = [], []
        for (comp, target, job, sz), neon in sorted(ours.items()):
            if (comp, target, sz) == (c, "armv7-neon", size):
                r = ratio(ours.get((c, "armv7-plain", job, size)), neon)
                if r is not None and r < 4 and (grows(job) or total(neon) > 10000):
                    (plain if grows(job) else fixed).append(f"{job} {r:.2f}")
        peer = {}
        for p in peers:
            if p.size != size:
                continue
            r = ratio(ours.get((c, p.target, p.job, size)), p)
            # A job with two peers (or two routes of one) is held to the cheaper.
            if r is not None and r > peer.get((p.target, p.job), 0):
                peer[(p.target, p.job)] = r
        by_target = {t: [f"{j} {r:.2f}" for (tt, j), r in sorted(peer.items()) if tt == t and r > 1]
                     for t in NEON_TARGETS}
        lines.append(f"- {c}: plain/NEON below 4: {', '.join(plain) or 'none'}"
                     + (f" (fixed windows, no target: {', '.join(fixed)})" if fixed else "")
                     + "; ours/peer above 1 on armv7: "
                     f"{', '.join(by_target['armv7-neon']) or 'none'}; on arm64: "
                     f"{', '.join(by_target['arm64']) or 'none'}.")
    lines.append("")
    return lines


# ---- baseline check --------------------------------------------------------

def fmt_baseline(n):
    return f"{n:.0f}" if n == int(n) else f"{n:.1f}"


def read_baseline(path):
    entries = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    compiler, target, job, size, n = line.split()
                    entries[(compiler, target, job, size)] = float(n)
    return entries


def check(args):
    compilers = available_compilers()
    counts = measure_ours(compilers, NEON_TARGETS, SIZES)
    # The whole call: a kernel that replaces a memcpy moves work into our
    # own code without adding any.
    measured = {(c.compiler, c.target, c.job, c.size): total(c) for c in counts}
    if args.update:
        with open(args.baseline, "w") as f:
            f.write("# NEON-path instructions per call of each native method: the library's own code\n"
                    "# and the C runtime it calls (bench/arm/armcount.py, bench/README.md).\n"
                    "# scripts/test-stages/arm-counts.sh fails when a count\n"
                    f"# grows more than {TOLERANCE:.0%} over its line here. Rewrite with\n"
                    "# scripts/bench-arm.sh --update-baseline and review the diff in the commit.\n"
                    "# compiler target job size instructions\n")
            for key in sorted(measured, key=lambda k: (k[0], k[1], k[2], size_key(k[3]))):
                f.write(" ".join(key) + " " + fmt_baseline(measured[key]) + "\n")
        print(f"wrote {len(measured)} counts to {os.path.relpath(args.baseline, ROOT)}")
        return 0
    baseline = read_baseline(args.baseline)
    passed = failed = 0
    notes = []
    for key in sorted(set(baseline) | set(measured), key=lambda k: (k[0], k[1], k[2], size_key(k[3]))):
        what = " ".join(key)
        if key[0] not in compilers:
            continue
        if key not in measured:
            print(f"FAIL  {what}: in the baseline, not measured (job renamed or dropped?)")
            failed += 1
            continue
        now = measured[key]
        if key not in baseline:
            notes.append(f"new   {what}: {fmt_baseline(now)} has no baseline")
            continue
        then = baseline[key]
        change = (now - then) / then if then else (0 if now == then else float("inf"))
        if change > TOLERANCE:
            print(f"FAIL  {what}: {fmt_baseline(now)}, {change:+.1%} over the baseline {fmt_baseline(then)}")
            failed += 1
        else:
            passed += 1
            if change < -TOLERANCE:
                notes.append(f"lower {what}: {fmt_baseline(now)}, {change:+.1%} under the baseline "
                             f"{fmt_baseline(then)}")
    for note in notes:
        print(note)
    if notes:
        print("counts moved: update the baseline with scripts/bench-arm.sh --update-baseline")
    for compiler in compilers:
        if not any(k[0] == compiler for k in baseline):
            print(f"no baseline for {compiler} yet: scripts/bench-arm.sh --update-baseline")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


# ---- the C interface beside the native methods ---------------------------------

def capi(args):
    """Every job through libfolvex's C interface and through the native
    method, on each target and compiler: the two counts per call (own code
    plus runtime) and their ratio: the C interface may count at most
    CAPI_TOLERANCE more than the native method."""
    compilers = args.compilers or available_compilers()
    targets = list(TARGETS)
    tasks = []
    for compiler in compilers:
        for target in targets:
            for side, make in (("ours", our_command), ("capi", capi_command)):
                command, extra = make(compiler, target)
                tasks.append((side, compiler, target, command, extra + options(SIZES, None, CALLS)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, len(tasks))) as pool:
        futures = [(side, c, t, pool.submit(run_driver, cmd, a, False)) for side, c, t, cmd, a in tasks]
        counts = []
        for side, compiler, target, future in futures:
            counts += to_counts(side, compiler, target, future.result())
    by = {(c.side, c.compiler, c.target, c.job, c.size): c for c in counts}
    keys = sorted({(c.job, c.size) for c in counts}, key=lambda js: (js[0], size_key(js[1])))
    columns = [(c, t) for c in compilers for t in targets]
    lines = ["Instructions per call through the C interface (libfolvex.so) and through the native method"
             " (libfolvex_image), each as C / JNI; the same frames, dense and page-aligned.", "",
             "| job | size | " + " | ".join(f"{c} {t}" for c, t in columns) + " |",
             "|---|---|" + "---|" * len(columns)]
    # A job through the C interface may cost no more than the native method;
    # one that costs less (no pins) is listed, not failed.
    worst, misses, cheaper = 0.0, [], []
    for job, size in keys:
        cells = []
        for c, t in columns:
            jni, face = by.get(("ours", c, t, job, size)), by.get(("capi", c, t, job, size))
            r = ratio(face, jni)
            if r is None:
                cells.append("")
                continue
            cells.append(f"{fmt_count(total(face))} / {fmt_count(total(jni))} = {r:.3f}")
            if r > 1 + CAPI_TOLERANCE:
                misses.append(f"{job} {size} {c} {t} {r:.3f}")
            elif r < 1 - CAPI_TOLERANCE:
                cheaper.append(f"{job} {size} {c} {t} {r:.3f}")
            else:
                worst = max(worst, abs(r - 1))
        lines.append(f"| {job} | {size} | " + " | ".join(cells) + " |")
    lines += ["", f"Within {worst:.1%} of each other (limit {CAPI_TOLERANCE:.0%})"
              + (f"; more than that over the native method: {'; '.join(misses)}" if misses else "")
              + (f"; cheaper than the native method by more than that (its pins and array length on a"
                 f" job of a few hundred instructions): {'; '.join(cheaper)}" if cheaper else "") + ".", ""]
    text = "\n".join(lines)
    if args.readme:
        write_section(args.readme, "capi-counts", text)
    print(text, end="")
    print(f"{len(keys) * len(columns) - len(misses)} passed, {len(misses)} failed")
    return 1 if misses else 0


# ---- profile ---------------------------------------------------------------

def profile(args):
    counts = measure_ours([args.compiler], [args.target], [args.size], [args.job], profile=True)
    t = TARGETS[args.target]
    library = os.path.join(ROOT, "build", preset(args.compiler, args.target), t.library)
    for c in counts:
        print(f"{args.compiler} {args.target} {c.job} {c.size}: {fmt_count(c.own)} instructions per call in the "
              f"library, {fmt_count(c.runtime)} in the runtime")
        for name, n in by_function(c, {"/" + t.library: library}, t.nm):
            if n >= 0.001 * total(c):
                print(f"  {100 * n / total(c):5.1f} %  {fmt_count(n):>9}  {name}")
        if args.blocks:
            # File addresses, for objdump -d --start-address.
            table = symbols(t.nm, library)
            print(f"the {args.blocks} blocks that count most (file address, instructions x runs per call):")
            for (name, base, address), n in sorted(c.profile.items(), key=lambda kv: -kv[1])[:args.blocks]:
                size = c.block_sizes[(name, base, address)]
                where = function_of(table, address - base) if name == "/" + t.library else name.lstrip("/")
                print(f"  {100 * n / total(c):5.1f} %  {fmt_count(n):>9}  0x{address - base:x}  "
                      f"{size} x {n / size:.0f}  {where}")
    return 0


def capture(args):
    """What the motion capture rule adds per frame beside one blur verdict
    (bench/arm/capture.cc), on every target and compiler, as a markdown table."""
    rows = []
    for compiler in available_compilers():
        for target in TARGETS:
            t = TARGETS[target]
            driver = os.path.join(ROOT, "build", preset(compiler, target), "bench", "arm", "folvex_armcount_capture")
            if not os.path.exists(driver):
                sys.exit(f"missing {driver}: build preset {preset(compiler, target)} first")
            counts = {}
            for job, per_call, _, objects, _, _ in run_driver(t.qemu + ["-L", t.sysroot, driver],
                                                              options(args.sizes, None, CALLS)):
                own = sum(n for slot, n in enumerate(per_call) if objects.get(slot, {}).get("own"))
                counts[(job["job"], job["size"])] = own
            for size in args.sizes:
                blur, motion = counts[("blur_verdict", size)], counts[("capture_motion", size)]
                first = counts[("capture_signature", size)]
                rows.append(f"| {target} | {compiler} | {size} | {fmt_count(blur)} | {fmt_count(motion)} | "
                            f"{motion / blur:.2f} | {fmt_count(first)} | {first / blur:.2f} |")
    print("| target | compiler | size | blur verdict | motion rule adds | / verdict | first rule adds | / verdict |")
    print("|---|---|---|---:|---:|---:|---:|---:|")
    print("\n".join(rows))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("measure", help="count ours (and the peers) into a results file")
    m.add_argument("--out", required=True)
    m.add_argument("--peers", help="the folder of bench/arm/peers/fetch.sh with the peers' drivers built")
    m.add_argument("--sizes", nargs="+", default=SIZES)
    m.add_argument("--jobs", nargs="+")
    m.add_argument("--calls", type=int, default=CALLS)
    t = sub.add_parser("table", help="the markdown tables of a results file")
    t.add_argument("results")
    t.add_argument("--readme", help="write them into this file's arm-counts section")
    c = sub.add_parser("check", help="NEON counts against the baseline")
    c.add_argument("--update", action="store_true", help="rewrite the baseline from this run")
    c.add_argument("--baseline", default=BASELINE)
    p = sub.add_parser("profile", help="one job's instructions by function")
    p.add_argument("job")
    p.add_argument("--compiler", default="gcc", choices=list(COMPILERS))
    p.add_argument("--target", default="armv7-neon", choices=list(TARGETS))
    p.add_argument("--size", default=SIZES[-1])
    p.add_argument("--blocks", type=int, default=0, help="also list this many of the blocks that count most")
    k = sub.add_parser("capi", help="the C interface's counts beside the native methods'")
    k.add_argument("--readme", help="write the table into this file's capi-counts section")
    k.add_argument("--compilers", nargs="+", choices=list(COMPILERS), help="default: every compiler with presets")
    cap = sub.add_parser("capture", help="the motion capture rule's added work beside one blur verdict")
    cap.add_argument("--sizes", nargs="+", default=["1280x720", "640x480"])
    sub.add_parser("presets", help="the ARM presets to build: every compiler's whose presets exist")
    args = parser.parse_args()
    if args.command == "presets":
        print(" ".join(a + COMPILERS[c] for c in available_compilers() for a in ("armv7", "arm64")))
    elif args.command == "measure":
        measure(args)
    elif args.command == "table":
        table(args)
    elif args.command == "check":
        sys.exit(check(args))
    elif args.command == "capi":
        sys.exit(capi(args))
    elif args.command == "capture":
        capture(args)
    else:
        sys.exit(profile(args))


if __name__ == "__main__":
    main()
