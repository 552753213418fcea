"""Benchmarks of the Python package (scripts/bench-python.sh runs them).

threads  folvex.blur on 1280 x 720 frames from 1, 2, 4 and 8 Python threads,
         each thread its own frame: calls per second against one thread's;
         beside it the same C call through ctypes from as many threads (the
         interpreter's own GIL-free call), and as many processes of the C
         call at once (blur_call.c): what the shared machine gives
         independent callers in the same run.
hold     what the interpreter's lock alone gives 8 threads: a stand-in call
         (gil_probe.c) that keeps the GIL 0 to 800 ns longer than a bare call
         and then releases it for as long as the blur call takes, against
         one thread; folvex.blur beside it in the same rounds.
call     one folvex.blur call against the C call it makes (folvex_blur, timed
         by blur_call.c linked with the same static library) on the same frame.
archive  files per second of folvex.analyze over about 500 generated
         1920 x 1080 PNGs in 20 folders, on LocalClusters of 1, 2 and 4 workers.
Every figure is the median of several rounds taken in the same run.
"""
import argparse
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np

import folvex

ROOT = Path(__file__).resolve().parents[2]


def page(rng, height, width):
    """A text page on a desk: what the scanner sees, sharp."""
    y, x = np.mgrid[0:height, 0:width]
    grey = 90 + 40 * (x / width)
    inside = (x > width // 8) & (x < width * 7 // 8) & (y > height // 10) & (y < height * 9 // 10)
    grey = np.where(inside, 225, grey)
    ink = inside & ((y // 6) % 3 != 0) & (rng.random((height, width)) < 0.3)
    grey = np.where(ink, 40, grey) + rng.normal(0, 3, (height, width))
    return np.clip(grey, 0, 255).astype(np.uint8)


def ctypes_blur():
    """The same C call through ctypes, which also releases the GIL around
    it: the interpreter's own way to call C from threads, as a peer. Gives
    a thread's (function, arguments) for its frame."""
    import ctypes

    library = ctypes.CDLL(str(ROOT / "build" / "host" / "libfolvex.so"))

    class Result(ctypes.Structure):
        _fields_ = [("blurred", ctypes.c_int32), ("sharp_share", ctypes.c_float), ("quadrant_share", ctypes.c_float * 4),
                    ("edge_count", ctypes.c_int32 * 4), ("sharp_edge_count", ctypes.c_int32 * 4)]

    def caller(frame):
        workspace = ctypes.c_void_p()
        if library.folvex_workspace_create(ctypes.byref(workspace)) != 0:
            sys.exit("bench.py: no workspace")
        pixels, result, length = frame.ctypes.data_as(ctypes.c_void_p), Result(), ctypes.c_size_t(frame.size)
        return library.folvex_blur, (workspace, pixels, 1280, length, 1280, 720, ctypes.byref(result))

    return caller


def threaded_rate(count, calls, make_call, frames):
    """Calls per second of `count` threads, each calling function(*arguments)
    that make_call gives for its frame, with no Python frame of the bench's
    between the loop and the call: whatever a thread runs with the GIL held
    counts."""
    barrier = threading.Barrier(count + 1)

    def work(function, arguments):
        barrier.wait()
        for _ in range(calls):
            function(*arguments)

    pool = [threading.Thread(target=work, args=make_call(frames[i])) for i in range(count)]
    for t in pool:
        t.start()
    barrier.wait()
    start = time.perf_counter()
    for t in pool:
        t.join()
    return count * calls / (time.perf_counter() - start)


def threads(rounds):
    rng = np.random.default_rng(1)
    frames = [page(rng, 720, 1280) for _ in range(8)]
    duration = 0.5
    per_call = min(timeit(folvex.blur, (frames[0],), 50) for _ in range(3))
    calls = max(20, int(duration / per_call))
    program, raw = c_program()
    through_ctypes = ctypes_blur()
    kinds = {
        "folvex.blur, Python threads": lambda count: threaded_rate(
            count, calls, lambda frame: (folvex.blur, (frame,)), frames),
        "ctypes folvex_blur, Python threads": lambda count: threaded_rate(count, calls, through_ctypes, frames),
        "C processes": lambda count: c_processes(program, raw, count, calls),
    }
    rates = {kind: {} for kind in kinds}
    for count in (1, 2, 4, 8):
        results = {kind: [] for kind in kinds}
        for _ in range(rounds):  # the three kinds in turn, so each sees the same machine
            for kind, measure in kinds.items():
                results[kind].append(measure(count))
        for kind in kinds:
            rates[kind][count] = statistics.median(results[kind])
    print("| callers | " + " | ".join(f"{kind}: calls/s | against 1" for kind in kinds) + " |")
    print("|---:|" + "---:|---:|" * len(kinds))
    for count in (1, 2, 4, 8):
        cells = [f"{rates[k][count]:,.0f} | {rates[k][count] / rates[k][1]:.2f}x" for k in kinds]
        print(f"| {count} | " + " | ".join(cells) + " |")


def gil_probe():
    """gil_probe.c built as an extension of this interpreter."""
    import importlib.util
    import sysconfig

    work = ROOT / "build" / "bench-python"
    work.mkdir(parents=True, exist_ok=True)
    module = work / ("gil_probe" + sysconfig.get_config_var("EXT_SUFFIX"))
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-I", sysconfig.get_paths()["include"],
                    str(Path(__file__).with_name("gil_probe.c")), "-o", str(module)], check=True)
    found = importlib.util.spec_from_file_location("gil_probe", module)
    probe = importlib.util.module_from_spec(found)
    found.loader.exec_module(probe)
    return probe


def hold(rounds):
    rng = np.random.default_rng(1)
    frames = [page(rng, 720, 1280) for _ in range(8)]
    per_call = min(timeit(folvex.blur, (frames[0],), 50) for _ in range(3))
    free = int(per_call * 1e9)
    calls = max(20, int(0.5 / per_call))
    probe = gil_probe()
    kinds = {f"+{extra} ns": (lambda extra: lambda frame: (probe.call, (extra, free)))(extra)
             for extra in (0, 100, 200, 400, 800)}
    kinds["folvex.blur"] = lambda frame: (folvex.blur, (frame,))
    rates = {kind: {1: [], 8: []} for kind in kinds}
    for _ in range(rounds):  # every kind in turn, so each sees the same machine
        for count in (1, 8):
            for kind, make_call in kinds.items():
                rates[kind][count].append(threaded_rate(count, calls, make_call, frames))
    print(f"| call, GIL released {free / 1000:.1f} µs | 1 thread: calls/s | 8 threads: calls/s | against 1 |")
    print("|---|---:|---:|---:|")
    for kind in kinds:
        one, eight = statistics.median(rates[kind][1]), statistics.median(rates[kind][8])
        name = kind if kind == "folvex.blur" else f"stand-in, GIL held {kind}"
        print(f"| {name} | {one:,.0f} | {eight:,.0f} | {eight / one:.2f}x |")


def timeit(function, arguments, count):
    """Seconds per call of function(*arguments) from a plain loop."""
    start = time.perf_counter()
    for _ in range(count):
        function(*arguments)
    return (time.perf_counter() - start) / count


def c_program():
    """blur_call built against the very libfolvex.a the extension links, and
    the frame it reads."""
    work = ROOT / "build" / "bench-python"
    work.mkdir(parents=True, exist_ok=True)
    raw = work / "frame-1280x720.y"
    raw.write_bytes(page(np.random.default_rng(2), 720, 1280).tobytes())
    archives = [a for a in sorted((ROOT / "python" / "build").glob("temp.*/folvex-cmake/libfolvex.a"))
                if not a.parts[-3].endswith("-sanitize")]
    if not archives:
        sys.exit("bench.py: no libfolvex.a of the extension's build under python/build (install the package first)")
    program = work / "blur_call"
    subprocess.run(["cc", "-O2", "-I", str(ROOT / "include"), str(Path(__file__).with_name("blur_call.c")),
                    str(archives[-1]), "-lm", "-lpthread", "-o", str(program)], check=True)
    return program, raw


def c_processes(program, raw, count, calls):
    """Calls per second of `count` processes of the C call at once: what the
    machine gives to as many independent callers just then."""
    runs = [subprocess.Popen([str(program), str(raw), "1280", "720", "1", str(calls)], stdout=subprocess.PIPE,
                             text=True) for _ in range(count)]
    return sum(1e9 / float(run.communicate()[0].split()[0]) for run in runs)


def call(rounds):
    program, raw = c_program()
    frame = np.fromfile(raw, dtype=np.uint8).reshape(720, 1280)
    calls = 2000
    c_times, python_times = [], []
    for _ in range(rounds):  # alternated, so both see the same machine
        out = subprocess.run([str(program), str(raw), "1280", "720", "1", str(calls)], check=True,
                             capture_output=True, text=True).stdout
        c_times.append(float(out.split()[0]))
        python_times.append(timeit(folvex.blur, (frame,), calls) * 1e9)
    c, python = statistics.median(c_times), statistics.median(python_times)
    print("| 1280 x 720 blur verdict | ns per call |")
    print("|---|---:|")
    print(f"| C: folvex_blur | {c:,.0f} |")
    print(f"| Python: folvex.blur | {python:,.0f} |")
    print(f"| Python's cost over C | {python / c - 1:+.1%} ({python - c:,.0f} ns) |")


def make_archive(folder, count, folders):
    from PIL import Image

    marker = folder / f"complete-{count}"
    if marker.exists():
        return
    rng = np.random.default_rng(3)
    for f in range(folders):
        sequence = folder / f"sequence-{f:02d}"
        sequence.mkdir(parents=True, exist_ok=True)
        base = page(rng, 1080, 1920)
        for i in range(count // folders):
            grey = np.roll(base, (i % 5) * 3, axis=1)
            colour = np.stack([grey, grey, (grey * 0.9).astype(np.uint8)], axis=-1)
            Image.fromarray(colour, "RGB").save(sequence / f"{i:04d}.png", compress_level=1)
    marker.touch()


def archive(rounds):
    from distributed import Client, LocalCluster

    folder = ROOT / "build" / "bench-python" / "archive"
    make_archive(folder, 500, 20)
    print("| local workers | files/s | against 1 worker |")
    print("|---:|---:|---:|")
    rates = {}
    for workers in (1, 2, 4):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            client.run(lambda: __import__("folvex"))  # imports done before the clock starts
            results = []
            for _ in range(rounds):
                start = time.perf_counter()
                table = folvex.analyze([folder], client=client, progress=False)
                results.append(len(table) / (time.perf_counter() - start))
                assert (table["error"] == "").all()
        rates[workers] = statistics.median(results)
        print(f"| {workers} | {rates[workers]:.1f} | {rates[workers] / rates[1]:.2f}x |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("jobs", nargs="*", default=["threads", "hold", "call", "archive"])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--switch-interval", type=float, metavar="SECONDS",
                        help="the interpreter's switch interval for the run (a caller's setting; default: left alone)")
    args = parser.parse_args()
    if args.switch_interval is not None:
        sys.setswitchinterval(args.switch_interval)
    print(f"folvex {folvex.__version__}, {os.cpu_count()} CPUs, load {os.getloadavg()[0]:.1f} at the start, "
          f"switch interval {sys.getswitchinterval() * 1000:g} ms")
    for job in args.jobs:
        print()
        {"threads": threads, "hold": hold, "call": call, "archive": archive}[job](args.rounds if job != "archive" else 3)


if __name__ == "__main__":
    main()
