#!/usr/bin/python3
"""Runs the capture page in headless Chromium and checks what it reports.

The page (served with the package from SITE on a loopback port by the small
server below, which also takes the page's reports) gets a fake camera that
plays a Y4M file of the sample frames, each held for several video frames.
Checked:
  - the camera's Y plane is the sample luma byte for byte (each frame's
    SHA-256 is a sample frame's);
  - the page feeds its decider a frame exactly when its luma differs from the
    frame before (a held frame is seen once), and the decisions it reports
    for the frames it fed equal the tool's `scan --json` over the very same
    frames in the same order: decision, distance, steady count, verdict and
    sharp share;
  - the fed frames include one whole pass of the sequence in order;
  - every capture has its numbered thumbnail;
  - nothing on the console, no uncaught error, no failed request;
and, in runs of their own: no camera and refused permission each show their
message, and the canvas (RGBA) path decides frames without an error.
"""
import argparse
import hashlib
import json
import os
import signal
import struct
import subprocess
import sys

from page_site import Site, open_page

DECISIONS = {"capture", "blurred", "moving", "same page", "not settled"}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}" + (f": {detail}" if detail else ""))
        else:
            self.failed += 1
            print(f"FAIL {name}" + (f": {detail}" if detail else ""))
        return ok


def run_page(site, port, args, name, query, flags, stop_when, done_when, seconds):
    url = f"http://127.0.0.1:{port}/demo/index.html{query}"
    log_path = os.path.join(args.work, f"chromium-{name.replace(' ', '-')}.log")
    return open_page(site, args.chromium, url, flags, seconds, log_path, stop_when, done_when)


def of_type(reports, kind):
    return [r for r in reports if r.get("type") == kind]


def quiet_checks(checks, name, reports, failed, console):
    problems = [f"{r.get('where')}: {r.get('text')}" for r in reports if r.get("type") in ("error", "console")]
    checks.check(f"{name}: no console message, error or failed request",
                 not problems and not failed and not console,
                 "; ".join(problems + failed + console)[:2000])


def float32(value):
    return struct.pack("<f", value)


def scan(tool, paths, size):
    out = subprocess.run([tool, "scan", *paths, "--size", size, "--json"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["frames"]


def full_pass(indices, count):
    """The position of the first run 0, 1, ..., count-1 in indices, or -1."""
    for start in range(len(indices) - count + 1):
        if indices[start:start + count] == list(range(count)):
            return start
    return -1


def camera_flags(args):
    """A fake camera playing the Y4M file, access granted without asking."""
    return ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
            f"--use-file-for-fake-video-capture={args.y4m}"]


def camera_stopped(reports):
    """The page left the running state: the camera ended or failed."""
    return any(s.get("state") != "running" for s in of_type(reports, "status"))


def camera_run(checks, site, port, args, samples, digests):
    count = len(samples)

    def fed_indices(reports):
        frames = sorted(of_type(reports, "frame"), key=lambda r: r["n"])
        return [digests.get(r["digest"], -1) for r in frames if r.get("fed")]

    def stop_when(reports):
        return full_pass(fed_indices(reports), count) >= 0

    reports, failed, console = run_page(site, port, args, "camera", "?report", camera_flags(args),
                                        stop_when, camera_stopped, args.seconds)
    states = [s.get("state") for s in of_type(reports, "status")]
    running = [s for s in of_type(reports, "status") if s.get("state") == "running"]
    width, height = (int(v) for v in args.size.split("x"))
    checks.check("camera: the page ran on the camera planes at the samples' size and stopped",
                 "stopped" in states and len(running) == 1 and running[0].get("path") == "planes"
                 and (running[0].get("width"), running[0].get("height")) == (width, height),
                 f"states {states}, {running}")

    frames = sorted(of_type(reports, "frame"), key=lambda r: r["n"])
    numbers = [r["n"] for r in frames]
    checks.check("camera: every frame reported once", numbers == list(range(len(frames))) and frames,
                 f"{len(frames)} frames, numbers {numbers[:5]}...{numbers[-5:]}")
    unknown = [r for r in frames if r["digest"] not in digests]
    formats = sorted({r.get("format") for r in frames})
    checks.check("camera: each frame's Y plane is a sample frame's luma, byte for byte",
                 frames and not unknown,
                 f"{len(frames)} frames ({', '.join(map(str, formats))}), {len(unknown)} unlike every sample"
                 + (f", first at frame {unknown[0]['n']} ({unknown[0].get('width')}x{unknown[0].get('height')})"
                    if unknown else ""))
    wrong_feed = [r["n"] for i, r in enumerate(frames)
                  if r.get("fed") != (i == 0 or r["digest"] != frames[i - 1]["digest"])]
    checks.check("camera: a frame is fed exactly when its luma differs from the one before",
                 frames and not wrong_feed, f"wrong at frames {wrong_feed[:10]}" if wrong_feed else "")

    fed = [r for r in frames if r.get("fed")]
    indices = [digests.get(r["digest"], -1) for r in fed]
    start = full_pass(indices, count)
    checks.check("camera: the fed frames hold one whole pass of the sequence in order", start >= 0,
                 f"{len(fed)} fed of {len(frames)} video frames; samples {[i + 1 for i in indices]}")

    if fed and not unknown:
        expected = scan(args.tool, [samples[i] for i in indices], args.size)
        mismatches = []
        for position, (page, tool) in enumerate(zip(fed, expected)):
            got = (page.get("decision"), page.get("distance"), page.get("steady"), page.get("blurred"))
            want = (tool["decision"], tool["distance"], tool["steadyFrames"], tool["blurred"])
            share_ok = (isinstance(page.get("sharpShare"), (int, float))
                        and float32(page["sharpShare"]) == float32(tool["averageShare"]))
            if got != want or not share_ok:
                mismatches.append(f"fed frame {position} (video frame {page['n']}, sample {indices[position] + 1}):"
                                  f" page {got + (page.get('sharpShare'),)}, tool {want + (tool['averageShare'],)}")
        tally = {}
        for page in fed:
            tally[page.get("decision")] = tally.get(page.get("decision"), 0) + 1
        checks.check("camera: the decisions equal the tool's scan --json over the same frames",
                     len(expected) == len(fed) and not mismatches,
                     f"{len(fed)} frames, {tally}" if not mismatches else "; ".join(mismatches[:3]))

        captured = [r["n"] for r in fed if r.get("decision") == "capture"]
        thumbnails = sorted(of_type(reports, "thumbnail"), key=lambda r: r["number"])
        shown = [(t["number"], t["n"], t["caption"]) for t in thumbnails]
        wanted = [(k + 1, n, f"#{k + 1}") for k, n in enumerate(captured)]
        checks.check("camera: every capture shows a thumbnail with its number", captured and shown == wanted,
                     f"captures at video frames {captured}, thumbnails {shown}")
    quiet_checks(checks, "camera", reports, failed, console)


def message_run(checks, site, port, args, name, flags, state, words):
    def done_when(reports):
        return bool(of_type(reports, "status"))

    reports, failed, console = run_page(site, port, args, name, "?report", flags,
                                        lambda r: False, done_when, 30)
    seen = of_type(reports, "status")
    message = seen[0].get("message", "") if seen else ""
    checks.check(f"{name}: the page says so", [s.get("state") for s in seen] == [state]
                 and all(w in message.lower() for w in words), f"{seen}")
    quiet_checks(checks, name, reports, failed, console)


def canvas_run(checks, site, port, args):
    wanted = 20

    def stop_when(reports):
        return sum(1 for r in of_type(reports, "frame") if r.get("fed")) >= wanted

    reports, failed, console = run_page(site, port, args, "canvas", "?report&canvas", camera_flags(args),
                                        stop_when, camera_stopped, args.seconds)
    states = [s.get("state") for s in of_type(reports, "status")]
    fed = [r for r in of_type(reports, "frame") if r.get("fed")]
    checks.check("canvas: the RGBA path decides frames and stops",
                 "stopped" in states and len(fed) >= wanted
                 and all(r.get("format") == "RGBA" and r.get("decision") in DECISIONS for r in fed),
                 f"states {states}, {len(fed)} fed, decisions {sorted({r.get('decision') for r in fed})}")
    quiet_checks(checks, "canvas", reports, failed, console)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="folder served as the site root (demo/ and folvex-image/)")
    parser.add_argument("--tool", required=True, help="the host folvex tool")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--y4m", required=True, help="the fake camera's video of the samples")
    parser.add_argument("--size", required=True, help="WxH of the sample frames")
    parser.add_argument("--work", required=True, help="folder for the browser logs")
    parser.add_argument("--seconds", type=int, default=120, help="most a camera run may take")
    parser.add_argument("--images", nargs="+", default=[],
                        help="the sample image files the luma files were taken from, in the same order")
    parser.add_argument("samples", nargs="+", help="the sample luma files (.y) in sequence order")
    args = parser.parse_args()

    samples = args.samples
    digests = {}
    for index, path in enumerate(samples):
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if digest in digests:
            sys.exit(f"{path}: the same luma as {samples[digests[digest]]}; the check needs distinct frames")
        digests[digest] = index

    # SIGTERM (from an outer timeout) unwinds like an error, so the browser
    # and the server are stopped on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    checks = Checks()
    if args.images:
        # The luma files stand for the images only if the tool decides on
        # both alike (it reads an image's luma by its own rule).
        strip = lambda frames: [{k: v for k, v in f.items() if k != "file"} for f in frames]
        checks.check("the luma files are the tool's luma of the sample images",
                     len(args.images) == len(samples) and
                     strip(scan(args.tool, args.images, args.size)) == strip(scan(args.tool, samples, args.size)))
    site = Site(args.site)
    port = site.start()
    try:
        camera_run(checks, site, port, args, samples, digests)
        message_run(checks, site, port, args, "no camera",
                    ["--use-fake-device-for-media-stream=device-count=0", "--use-fake-ui-for-media-stream"],
                    "nocamera", ["no camera"])
        message_run(checks, site, port, args, "refused",
                    ["--use-fake-device-for-media-stream", "--deny-permission-prompts"],
                    "denied", ["refused"])
        canvas_run(checks, site, port, args)
    finally:
        site.close()
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
