#!/usr/bin/python3
"""Makes the bundled sample sequence: camera frames of a document scan.

The frames are drawn, not photographed, so the script and its output can be
kept in the repository and rebuilt exactly (fixed random seed, standard
library only). A page of pseudo-text lies on a darker desk; the sequence
shows what a capture loop sees: the camera focusing on page one, holding
still, a shaking hand, a change to page two, and page two held still.

Frames are stored as JPEG, as a camera delivers them: the script draws each
one, then has the folvex tool take it through the library's conversions to
NV21 and back to RGB (the app's own path) and compress it.

    samples/make-samples.py [OUTPUT_DIR]      (default: samples/sequence)

The tool is build/host/tools/folvex/folvex, or $FOLVEX if set.
"""
import math
import os
import random
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 384, 288
PAPER = (236, 232, 220)
INK = (34, 36, 52)
DESK = (112, 84, 62)
NOISE = 1.2

# Each frame: (name, page, (dx, dy) page offset, blur, exposure change).
# blur is ("focus", radius) for an out-of-focus lens, ("shake", dx, dy) for
# motion during the exposure, or None.
SEQUENCE = [
    ("01-focusing", "a", (0, 0), ("focus", 4), 0),
    ("02-focusing", "a", (0, 0), ("focus", 2), 0),
    ("03-sharp", "a", (0, 0), None, 0),
    ("04-steady", "a", (0, 0), None, 1),
    ("05-steady", "a", (1, 0), None, -1),
    ("06-steady", "a", (1, 1), None, 0),
    ("07-shake", "a", (6, 3), ("shake", 12, 9), 0),
    ("08-shake", "a", (-3, 7), ("shake", -5, 6), 2),
    ("09-settled", "a", (2, 2), None, 0),
    ("10-page-turn", "b", (48, 6), ("shake", 16, 6), 4),
    ("11-focusing", "b", (0, 0), ("focus", 3), 0),
    ("12-sharp", "b", (0, 0), None, 0),
    ("13-steady", "b", (0, 1), None, 1),
    ("14-steady", "b", (1, 1), None, 0),
    ("15-steady", "b", (1, 0), None, -1),
]


def page_layout(kind):
    """Ink rectangles (x0, y0, x1, y1) at twice the frame resolution, and the
    page rectangle, in page coordinates."""
    rnd = random.Random(7 if kind == "a" else 11)
    pw, ph = 2 * 300, 2 * 250
    rects = []
    # Glyph shapes: strokes on a 3 x 5 grid, each stroke 2 units (1 pixel) wide.
    glyphs = []
    for _ in range(40):
        strokes = []
        for _ in range(rnd.randint(2, 4)):
            if rnd.random() < 0.5:
                col = rnd.randint(0, 2)
                r0 = rnd.randint(0, 3)
                strokes.append((col * 3, r0 * 3, col * 3 + 2, rnd.randint(r0 + 1, 4) * 3 + 2))
            else:
                row = rnd.randint(0, 4)
                c0 = rnd.randint(0, 1)
                strokes.append((c0 * 3, row * 3, rnd.randint(c0 + 1, 2) * 3 + 2, row * 3 + 2))
        glyphs.append(strokes)

    def text_line(x, y, width, scale):
        while True:
            word = rnd.randint(2, 8)
            if x + word * 10 * scale > width:
                return
            for _ in range(word):
                for (a, b, c, d) in rnd.choice(glyphs):
                    rects.append((x + a * scale, y + b * scale, x + c * scale, y + d * scale))
                x += 10 * scale
            x += 8 * scale

    margin = 40
    y = margin
    text_line(margin, y, pw - 160, 2)  # heading, doubled strokes
    y += 70
    if kind == "a":
        while y + 20 < ph - margin:
            text_line(margin, y, pw - margin - rnd.randint(0, 120), 1)
            y += 30 if rnd.random() < 0.85 else 50
    else:
        # Page two: a grey picture block beside narrower columns of text.
        rects.append(("grey", margin, y, margin + 240, y + 180))
        yy = y
        while yy + 20 < y + 180:
            text_line(margin + 270, yy, pw - margin, 1)
            yy += 26
        y += 210
        while y + 20 < ph - margin:
            text_line(margin, y, pw - margin - rnd.randint(0, 80), 1)
            y += 26
    return (pw, ph), rects


def render(kind, offset, exposure):
    """The sharp frame as three channel lists of floats."""
    (pw, ph), rects = page_layout(kind)
    big_w, big_h = 2 * WIDTH, 2 * HEIGHT
    left = (big_w - pw) // 2 + 2 * offset[0]
    top = (big_h - ph) // 2 + 2 * offset[1]
    # Coverage at twice the resolution: 0 desk, 1 paper, 2 ink, 3 grey picture.
    cover = bytearray(big_w * big_h)
    for y in range(max(0, top), min(big_h, top + ph)):
        row = y * big_w
        for x in range(max(0, left), min(big_w, left + pw)):
            cover[row + x] = 1
    for r in rects:
        value = 2
        if r[0] == "grey":
            value, r = 3, r[1:]
        x0, y0, x1, y1 = r
        for y in range(max(0, top + y0), min(big_h, top + y1)):
            row = y * big_w
            for x in range(max(0, left + x0), min(big_w, left + x1)):
                cover[row + x] = value
    colours = {0: DESK, 1: PAPER, 2: INK, 3: (150, 142, 132)}
    channels = [[0.0] * (WIDTH * HEIGHT) for _ in range(3)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            acc = [0, 0, 0]
            for sy in (0, 1):
                base = (2 * y + sy) * big_w + 2 * x
                for sx in (0, 1):
                    c = colours[cover[base + sx]]
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            i = y * WIDTH + x
            for ch in range(3):
                channels[ch][i] = acc[ch] / 4 + exposure
    return channels


def box_blur(values, radius, horizontal):
    """One running-sum box pass of width 2*radius+1, edges clamped."""
    out = [0.0] * len(values)
    n, lines, step, stride = (WIDTH, HEIGHT, 1, WIDTH) if horizontal else (HEIGHT, WIDTH, WIDTH, 1)
    width = 2 * radius + 1
    for line in range(lines):
        base = line * stride
        get = lambda k: values[base + min(max(k, 0), n - 1) * step]
        acc = sum(get(k) for k in range(-radius, radius + 1))
        for k in range(n):
            out[base + k * step] = acc / width
            acc += get(k + radius + 1) - get(k - radius)
    return out


def focus_blur(values, radius):
    # Three box passes each way approach a Gaussian, the look of defocus.
    for _ in range(3):
        values = box_blur(box_blur(values, radius, True), radius, False)
    return values


def shake_blur(values, dx, dy):
    """Average along the path of the hand's motion during the exposure."""
    steps = max(abs(dx), abs(dy))
    out = [0.0] * len(values)
    for s in range(steps + 1):
        ox = round(dx * s / steps) - dx // 2
        oy = round(dy * s / steps) - dy // 2
        for y in range(HEIGHT):
            sy = min(max(y + oy, 0), HEIGHT - 1) * WIDTH
            row = y * WIDTH
            for x in range(WIDTH):
                out[row + x] += values[sy + min(max(x + ox, 0), WIDTH - 1)]
    return [v / (steps + 1) for v in out]


def add_noise(channels, seed):
    """Sensor noise: what makes two frames of a still scene differ at all."""
    rnd = random.Random(seed)
    return [[v + rnd.gauss(0.0, NOISE) for v in c] for c in channels]


def write_ppm(path, channels):
    data = bytearray(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT))
    for i in range(WIDTH * HEIGHT):
        for ch in range(3):
            data.append(min(255, max(0, int(channels[ch][i] + 0.5))))
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sequence")
    tool = os.environ.get("FOLVEX", os.path.join(here, "..", "build", "host", "tools", "folvex", "folvex"))
    if not os.access(tool, os.X_OK):
        sys.exit("make-samples: no folvex tool at %s (cmake --preset host && cmake --build --preset host --target folvex)" % tool)
    os.makedirs(out_dir, exist_ok=True)
    scratch = tempfile.mkdtemp()
    for number, (name, kind, offset, blur, exposure) in enumerate(SEQUENCE):
        channels = render(kind, offset, exposure)
        if blur is not None and blur[0] == "focus":
            channels = [focus_blur(c, blur[1]) for c in channels]
        elif blur is not None:
            channels = [shake_blur(c, blur[1], blur[2]) for c in channels]
        ppm = os.path.join(scratch, name + ".ppm")
        write_ppm(ppm, add_noise(channels, number))
        subprocess.run([tool, "convert", ppm, os.path.join(out_dir, name + ".jpg")], check=True, stdout=subprocess.DEVNULL)
        os.remove(ppm)
    os.rmdir(scratch)
    print("wrote %d frames to %s" % (len(SEQUENCE), out_dir))


if __name__ == "__main__":
    main()
