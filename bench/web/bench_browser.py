#!/usr/bin/python3
"""The whole capture decision per frame in headless Chromium against native.

Both sides take the same grey frames (the luma planes of FRAMES/*.nv21) in
the same passes: the package's CaptureDecider.next in the browser
(bench/web/capture.js, served with the package from SITE on a loopback port)
and folvex_capture_feed natively (capture_native). The two run in turn,
ROUNDS times, so both see the machine in the same state; the figure is the
median per-frame time of all passes of each side and their ratio. Both sides
must decide every frame alike, else the figure would compare different work.
"""
import argparse
import glob
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "browser"))
from page_site import Site, open_page  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="folder served as the site root (with folvex-image/)")
    parser.add_argument("--native", required=True, help="the capture_native program")
    parser.add_argument("--frames", required=True, help="folder of .nv21 frames, all WIDTHxHEIGHT")
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--passes", type=int, default=15)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--work", required=True, help="folder for the browser logs")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    paths = sorted(glob.glob(os.path.join(args.frames, "*.nv21")))
    if not paths:
        sys.exit(f"{args.frames}: no .nv21 frames")
    page_dir = os.path.join(args.site, "bench")
    os.makedirs(page_dir, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    for name in ("capture.html", "capture.js"):
        shutil.copy(os.path.join(here, name), page_dir)
    frames_bin = os.path.join(page_dir, "frames.bin")
    with open(frames_bin, "wb") as out:
        for path in paths:
            with open(path, "rb") as f:
                luma = f.read(width * height)
            if len(luma) != width * height:
                sys.exit(f"{path}: shorter than a {args.size} luma plane")
            out.write(luma)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    site = Site(args.site)
    port = site.start()
    native, browser, decisions = [], [], set()
    round_ratios = []
    version = agent = ""
    try:
        for round_number in range(args.rounds):
            result = json.loads(subprocess.run(
                [args.native, frames_bin, str(width), str(height), str(len(paths)), str(args.passes)],
                check=True, capture_output=True, text=True).stdout)
            native += result["perFrameSeconds"]
            decisions.add(("native",) + tuple(result["decisions"]))

            url = (f"http://127.0.0.1:{port}/bench/capture.html?width={width}&height={height}"
                   f"&count={len(paths)}&passes={args.passes}")
            reports, failed, console = open_page(
                site, args.chromium, url, [], 300, os.path.join(args.work, f"chromium-bench-{round_number}.log"),
                lambda r: False, lambda r: any(x.get("type") in ("result", "error") for x in r))
            results = [r for r in reports if r.get("type") == "result"]
            if not results or failed or console:
                sys.exit(f"the browser run failed: {reports} {failed} {console}")
            browser += results[0]["perFrameSeconds"]
            round_ratios.append(statistics.median(results[0]["perFrameSeconds"])
                                / statistics.median(result["perFrameSeconds"]))
            decisions.add(("browser",) + tuple(results[0]["decisions"]))
            version, agent = results[0]["version"], results[0]["userAgent"]
    finally:
        site.close()
        os.remove(frames_bin)

    sides = {tuple(d[1:]) for d in decisions}
    if len(sides) != 1:
        sys.exit("the browser and the native decider decided the frames differently; no figure")
    tally = {}
    for d in next(iter(sides)):
        tally[d] = tally.get(d, 0) + 1
    native_median = statistics.median(native)
    browser_median = statistics.median(browser)
    print(f"capture decision per {width}x{height} frame, {len(paths)} frames ({tally}),"
          f" {args.rounds} rounds of {args.passes} passes, library {version}")
    print(f"browser: {agent}")
    print("| side | median per frame | ratio to native |")
    print("|---|---:|---:|")
    print(f"| native (folvex_capture_feed) | {native_median * 1e6:.0f} µs | 1.00 |")
    print(f"| headless Chromium (CaptureDecider.next) | {browser_median * 1e6:.0f} µs |"
          f" {browser_median / native_median:.2f} |")
    print("ratio of each round's medians: " + ", ".join(f"{r:.2f}" for r in round_ratios))
    print(f"per-pass spread: native {min(native) * 1e6:.0f}-{max(native) * 1e6:.0f} µs,"
          f" browser {min(browser) * 1e6:.0f}-{max(browser) * 1e6:.0f} µs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
