#!/usr/bin/python3
"""Writes a Y4M video for a browser's file-backed fake camera.

Each luma frame (raw grey .y files, all of one size, in the order given) is
held for HOLD video frames; chroma is 128 (no colour), so the Y plane the
browser hands out is the luma we gave it. Usage:
  make_y4m.py --size WxH --hold N --fps F OUT.y4m FRAME.y...
"""
import argparse
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", required=True, help="WxH of every frame")
    parser.add_argument("--hold", type=int, default=1, help="video frames per luma frame")
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("out")
    parser.add_argument("frames", nargs="+")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.lower().split("x"))
    if width < 2 or height < 2 or args.hold < 1 or args.fps < 1:
        parser.error("size must be at least 2x2, hold and fps at least 1")
    chroma = bytes([128]) * (((width + 1) // 2) * ((height + 1) // 2))
    with open(args.out, "wb") as out:
        out.write(f"YUV4MPEG2 W{width} H{height} F{args.fps}:1 Ip A1:1 C420jpeg\n".encode())
        for path in args.frames:
            with open(path, "rb") as f:
                luma = f.read()
            if len(luma) != width * height:
                sys.exit(f"{path}: {len(luma)} bytes, not {width}x{height}")
            for _ in range(args.hold):
                out.write(b"FRAME\n")
                out.write(luma)
                out.write(chroma)
                out.write(chroma)


if __name__ == "__main__":
    main()
