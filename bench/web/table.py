"""The table of scripts/bench-web.sh: per-call medians of each job for the
native C interface (gcc, clang) and the web package (SIMD, plain) with the
ratios to native, then the sizes.

usage: table.py RESULTS_DIR SIMD_PACKAGE PLAIN_PACKAGE
"""
import glob
import gzip
import json
import os
import statistics
import sys

# The jobs with a target of at most 2.5 times native; the page converts
# ImageData (RGBA) frames.
TARGETS = {"blur", "distribution", "signature", "rgbaToNv21"}
# Web variants of a native job (the ratio is to that job).
WEB_ONLY = {"rgbaToNv21NewArrays": "rgbaToNv21"}


def runs(folder, kind):
    return [json.load(open(p)) for p in sorted(glob.glob(os.path.join(folder, f"{kind}-*.json")))]


def gz(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def main():
    folder, simd_dir, plain_dir = sys.argv[1:4]
    kinds = {k: runs(folder, k) for k in ("gcc", "clang", "simd", "plain")}
    median = {k: {job: statistics.median(r[job] for r in rs) for job in rs[0]} for k, rs in kinds.items()}
    print(f"{len(kinds['simd'])} rounds; microseconds per call (median), ratio = web / native gcc (clang)")
    print()
    print("| job | native gcc | native clang | web SIMD | ratio | web plain | ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for job in median["gcc"]:
        g, c, s, p = (median[k][job] for k in ("gcc", "clang", "simd", "plain"))
        mark = " (target 2.5)" if job in TARGETS else ""
        print(f"| {job}{mark} | {g:.1f} | {c:.1f} | {s:.1f} | {s / g:.1f}x ({s / c:.1f}x) | {p:.1f} | "
              f"{p / g:.1f}x ({p / c:.1f}x) |")
    for job, native in WEB_ONLY.items():
        g, c = median["gcc"][native], median["clang"][native]
        s, p = median["simd"][job], median["plain"][job]
        print(f"| {job} (native: {native}) | | | {s:.1f} | {s / g:.1f}x ({s / c:.1f}x) | {p:.1f} | "
              f"{p / g:.1f}x ({p / c:.1f}x) |")
    print()
    print("| file | bytes | gzipped |")
    print("|---|---:|---:|")
    for name in ("folvex_module.wasm", "folvex_module.mjs", "index.js", "index.d.ts"):
        path = os.path.join(simd_dir, name)
        print(f"| {name} | {os.path.getsize(path)} | {gz(path)} |")
    plain = os.path.join(plain_dir, "folvex_module.wasm")
    print(f"| folvex_module.wasm without SIMD | {os.path.getsize(plain)} | {gz(plain)} |")
    print(f"| the package folder, tar.gz | | {os.path.getsize(os.path.join(folder, 'package.tgz'))} |")


if __name__ == "__main__":
    main()
