#!/usr/bin/python3
"""Prints the benchmark tables from Google Benchmark's JSON output.

Each results file is one run of the benchmark, one per compiler; its columns
are named by the compiler the harness recorded. Entries named
<job>/<size>/<side> (side: ours, peer, memcpy) become one row per job and
size with, per run, the medians of our time and the peer's, ours/peer and
ours/memcpy (each against the peer and memcpy of the same run). Entries
with a /threads:N part make the thread sweep: calls per second at N
threads, relative to one thread, against the target 0.8 N (0.9 N for the C
interface's capi_* sweeps, whose threads share nothing); a job named
*_unpooled is the control of the job without that part. Any other entry
is listed after the tables with its medians.
Usage: table.py RESULTS.json [RESULTS.json ...]
"""
import json
import re
import sys

SIDES = ("ours", "peer", "memcpy")
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
THREADS = re.compile(r"^(?P<job>.*?)(?:/real_time)?/threads:(?P<n>\d+)$")
SCALING_TARGET = 0.8
# The C interface's sweeps: a workspace per thread, nothing shared.
CAPI_SCALING_TARGET = 0.9


def show_time(ns):
    if ns is None:
        return ""
    if ns < 1e3:
        return f"{ns:.1f} ns"
    if ns < 1e6:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns / 1e6:.2f} ms"


def show_rate(per_second):
    if per_second is None:
        return ""
    if per_second >= 1e6:
        return f"{per_second / 1e6:.2f} M"
    if per_second >= 1e3:
        return f"{per_second / 1e3:.1f} k"
    return f"{per_second:.0f}"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else ""


def compiler_label(context, path):
    """'GNU 12.2.0' -> 'gcc 12', 'Clang 14.0.6' -> 'clang 14'; else the file name."""
    compiler = context.get("folvex_compiler")
    if not compiler:
        return path
    name, _, version = compiler.partition(" ")
    name = {"GNU": "gcc", "Clang": "clang"}.get(name, name)
    return f"{name} {version.split('.')[0]}".strip()


class Run:
    """The medians of one results file."""

    def __init__(self, path):
        with open(path) as f:
            results = json.load(f)
        context = results.get("context", {})
        self.label = compiler_label(context, path)
        self.build = context.get("folvex_build", "")
        self.frames = {}    # (job, size) -> {side: ns}
        self.labels = {}    # (job, size) -> peer name
        self.threads = {}   # (job, n) -> calls per second
        self.others = {}    # name -> ns
        for b in results["benchmarks"]:
            # With one repetition there are no aggregates: take the run itself.
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            ns = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
            sweep = THREADS.match(name)
            parts = name.split("/")
            if sweep:
                # Items are calls; without them, every iteration is one call.
                rate = b.get("items_per_second") or (1e9 / ns if ns else None)
                self.threads[(sweep["job"], int(sweep["n"]))] = rate
            elif len(parts) == 3 and parts[2] in SIDES:
                key = (parts[0], parts[1])
                self.frames.setdefault(key, {})[parts[2]] = ns
                if parts[2] == "peer" and b.get("label"):
                    self.labels[key] = b["label"]
            else:
                self.others[name] = ns


def size_key(size):
    """640x480 < 1280x720 < 1920x1080 < 1920x1080-unaligned; other labels last."""
    head, _, tail = size.partition("-")
    try:
        w, h = head.split("x")
        return (0, int(w) * int(h), tail)
    except ValueError:
        return (1, 0, size)


def print_row(cells):
    print("| " + " | ".join(cells) + " |")


def print_head(text_columns, number_columns):
    """The header of a table: text columns left-aligned, then number columns right-aligned."""
    print_row(text_columns + number_columns)
    print("|" + "|".join(["---"] * len(text_columns) + ["---:"] * len(number_columns)) + "|")


def frame_table(runs):
    keys = sorted({k for r in runs for k in r.frames}, key=lambda k: (k[0], size_key(k[1])))
    if not keys:
        return
    print_head(["job", "size", "peer"],
               [f"{r.label} {c}" for r in runs for c in ("ours", "peer", "ours/peer", "ours/memcpy")])
    for key in keys:
        peer_name = next((r.labels[key] for r in runs if key in r.labels), "")
        cells = [key[0], key[1], peer_name]
        for r in runs:
            m = r.frames.get(key, {})
            ours, peer, copy = m.get("ours"), m.get("peer"), m.get("memcpy")
            cells += [show_time(ours), show_time(peer), ratio(ours, peer), ratio(ours, copy)]
        print_row(cells)


def control_of(job):
    """The no-pool control of a sweep job: blur_threads/S -> blur_threads_unpooled/S."""
    head, sep, tail = job.partition("/")
    return f"{head}_unpooled{sep}{tail}"


def scaling(run, job, n):
    """Calls per second at n threads over those at one thread; None without both."""
    rate, one = run.threads.get((job, n)), run.threads.get((job, 1))
    return rate / one if rate and one else None


def target_of(job):
    return CAPI_SCALING_TARGET if job.startswith("capi_") else SCALING_TARGET


def thread_table(runs):
    keys = sorted({k for r in runs for k in r.threads})
    if not keys:
        return
    print()
    print("Thread sweep: calls per second from N threads at once, and relative to one thread"
          f" (target {SCALING_TARGET} N; {CAPI_SCALING_TARGET} N for capi_*). A job named *_unpooled is the control: the same work"
          " with a workspace per thread, no pool, so its scaling is the machine's; it has no target.")
    print()
    print_head(["job"], ["threads"] + [f"{r.label} {c}" for r in runs for c in ("calls/s", "vs 1 thread")] + ["target"])
    misses = []
    for job, n in keys:
        control = "_unpooled/" in job
        cells = [job, str(n)]
        for r in runs:
            scale = scaling(r, job, n)
            cells += [show_rate(r.threads.get((job, n))), f"{scale:.2f}" if scale is not None else ""]
            if not control and scale is not None and scale < target_of(job) * n:
                of_control = scaling(r, control_of(job), n)
                beside = f", the control {of_control:.2f}" if of_control is not None else ""
                misses.append(f"{job} at {n} threads with {r.label} ({scale:.2f}{beside})")
        cells.append("" if control else f"{target_of(job) * n:.1f}")
        print_row(cells)
    if misses:
        print()
        print("Below the target: " + "; ".join(misses) + ".")


def others_list(runs):
    names = sorted({n for r in runs for n in r.others})
    if not names:
        return
    print()
    for name in names:
        times = ", ".join(f"{show_time(r.others[name])} ({r.label})" for r in runs if name in r.others)
        print(f"- {name}: {times}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    runs = [Run(path) for path in sys.argv[1:]]
    builds = "; ".join(f"{r.label}: {r.build}" for r in runs if r.build)
    if builds:
        print(f"Library built as shipped ({builds}).")
        print()
    frame_table(runs)
    thread_table(runs)
    others_list(runs)


if __name__ == "__main__":
    main()
