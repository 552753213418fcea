#!/usr/bin/python3
"""Generates the capture evaluation set: synthetic page-scanning sequences
as raw NV21 frames with per-frame ground truth, into a cache folder.

    eval/capture/generate.py [--set full|smoke] [--out DIR] [--only NAME,...] [--jobs N] [--list]

Each sequence becomes DIR/NAME/0001.nv21 ... and DIR/NAME/truth.json; DIR/set.json
lists the sequences, the sources of their pages and a digest of everything
the frames depend on. A sequence whose truth carries the current digest is
not generated again. Fixed seeds: the same bytes on every run."""

import argparse
import hashlib
import json
import os
import sys
from concurrent.futures import ProcessPoolExecutor
from dataclasses import asdict

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
import PIL  # noqa: E402

import pages  # noqa: E402
import render  # noqa: E402
import scenes  # noqa: E402
import sequences  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))


def default_out(set_name):
    return os.path.join(ROOT, "build", "eval-capture", set_name)


def generator_digest():
    """What the frames depend on: this folder's code, the sources' bytes, the
    fonts and the versions of numpy and Pillow."""
    h = hashlib.sha256()
    for name in sorted(os.listdir(HERE)):
        if name.endswith(".py") and not name.startswith("test_") and name != "score.py":
            with open(os.path.join(HERE, name), "rb") as f:
                h.update(name.encode() + b"\0" + f.read())
    for key in sorted(pages.SOURCES):
        h.update(pages.source_record(key)["sha256"].encode())
    for path in sorted(pages.FONTS.values()):
        h.update(pages.file_record(path)["sha256"].encode())
    h.update(f"numpy {np.__version__} Pillow {PIL.__version__}".encode())
    return h.hexdigest()[:16]


def _write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def nv21(luma):
    """A grey frame as NV21: the camera's luma with neutral chroma."""
    h, w = luma.shape
    return luma.tobytes() + bytes([128]) * (w * h // 2)


def generate_sequence(builder_name, set_name, out, digest):
    script = sequences.builder(set_name, builder_name)()
    folder = os.path.join(out, script.name)
    truth_path = os.path.join(folder, "truth.json")
    try:
        with open(truth_path) as f:
            if json.load(f).get("digest") == digest:
                return script.name, False
    except (OSError, ValueError):
        pass
    os.makedirs(folder, exist_ok=True)
    rows = scenes.truth(script)
    poses = scenes.camera_poses(script)
    renderer = render.Renderer(script)
    for i, row in enumerate(rows):
        rng = np.random.default_rng([script.seed, i, 3])
        luma = renderer.frame(i, poses, row["smear"], rng)
        name = f"{i + 1:04d}.nv21"
        row["file"] = name
        _write(os.path.join(folder, name), nv21(luma))
    # Frames left from a longer earlier version of the sequence would be scanned too.
    for name in os.listdir(folder):
        if name.endswith(".nv21") and int(name.split(".")[0]) > len(rows):
            os.remove(os.path.join(folder, name))
    page_info = {}
    for pid, (key, number, style) in script.pages.items():
        page_info[pid] = {"source": pages.source_record(key), "pageNumber": number, "style": asdict(style)}
    truth = {"name": script.name, "note": script.note, "width": script.size[0], "height": script.size[1],
             "seed": script.seed, "digest": digest, "pages": page_info, "frames": rows}
    _write(truth_path, json.dumps(truth, indent=1).encode())
    return script.name, True


def generate(set_name="full", out=None, only=None, jobs=None, quiet=False):
    """Generates (or finds in the cache) the set; returns its folder."""
    out = out or default_out(set_name)
    os.makedirs(out, exist_ok=True)
    digest = generator_digest()
    names = sequences.names(set_name)
    chosen = names if not only else [n for n in names if n in only]
    unknown = set(only or []) - set(names)
    if unknown:
        raise SystemExit(f"generate.py: no sequence named {', '.join(sorted(unknown))} in set {set_name}")
    jobs = jobs or min(8, os.cpu_count() or 1)
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(generate_sequence, n, set_name, out, digest) for n in chosen]
        for fut in futures:
            name, made = fut.result()
            if not quiet:
                print(f"{'generated' if made else 'cached   '}  {name}", file=sys.stderr)
    index = {"set": set_name, "digest": digest, "sequences": names,
             "sources": [pages.source_record(k) for k in sorted(pages.SOURCES)],
             "fonts": [pages.file_record(p) for p in sorted(pages.FONTS.values())]}
    _write(os.path.join(out, "set.json"), json.dumps(index, indent=1).encode())
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--set", default="full", choices=sorted(sequences.SETS))
    ap.add_argument("--out", help="folder of the set (default build/eval-capture/SET)")
    ap.add_argument("--only", help="comma-separated sequence names")
    ap.add_argument("--jobs", type=int, help="sequences generated at once (default: up to 8)")
    ap.add_argument("--list", action="store_true", help="list the sequences and what each shows")
    args = ap.parse_args()
    if args.list:
        for name in sequences.names(args.set):
            s = sequences.builder(args.set, name)()
            print(f"{name:22s} {s.size[0]}x{s.size[1]} {len(s.frames):4d} frames  {s.note}")
        return
    only = args.only.split(",") if args.only else None
    print(generate(args.set, args.out, only, args.jobs))


if __name__ == "__main__":
    main()
