"""Pages of the evaluation set: text from documents that Debian packages
ship, laid out and rendered as grey page images with a Debian font.

Every source is named by its path; the package that owns it, the package's
version and the file's SHA-256 are looked up at generation time and recorded
beside the frames, so a result can be traced to the exact text it was made
from."""

import gzip
import hashlib
import re
import subprocess
from dataclasses import dataclass
from functools import lru_cache

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONTS = {
    "sans": FONT_DIR + "DejaVuSans.ttf",
    "serif": FONT_DIR + "DejaVuSerif.ttf",
    "bold": FONT_DIR + "DejaVuSans-Bold.ttf",
    "mono": FONT_DIR + "DejaVuSansMono.ttf",
}

# The documents pages are cut from. Licence texts come with base-files, which
# every Debian system has; the manual pages come with essential packages.
SOURCES = {
    "gpl3": "/usr/share/common-licenses/GPL-3",
    "gpl2": "/usr/share/common-licenses/GPL-2",
    "lgpl21": "/usr/share/common-licenses/LGPL-2.1",
    "apache": "/usr/share/common-licenses/Apache-2.0",
    "mpl2": "/usr/share/common-licenses/MPL-2.0",
    "mpl11": "/usr/share/common-licenses/MPL-1.1",
    "gfdl13": "/usr/share/common-licenses/GFDL-1.3",
    "artistic": "/usr/share/common-licenses/Artistic",
    "cc0": "/usr/share/common-licenses/CC0-1.0",
    "gpl1": "/usr/share/common-licenses/GPL-1",
    "ls": "/usr/share/man/man1/ls.1.gz",
    "tar": "/usr/share/man/man1/tar.1.gz",
}


def _query(args):
    try:
        return subprocess.run(args, check=True, capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


@lru_cache(maxsize=None)
def file_record(path):
    """Path, owning package, its version and the SHA-256 of a file."""
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    owner = _query(["dpkg-query", "-S", path])
    package = owner.split(":", 1)[0] if owner else None
    version = _query(["dpkg-query", "-W", "-f=${Version}", package]) if package else None
    return {"path": path, "package": package, "version": version, "sha256": digest}


def source_record(key):
    return {"key": key, **file_record(SOURCES[key])}


def _man_to_text(roff):
    # Enough of roff for running text: requests become line breaks, font and
    # escape sequences disappear. The page only has to look like a manual.
    out = []
    for line in roff.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith("."):
            words = line.split(None, 1)
            request = words[0]
            rest = words[1] if len(words) > 1 else ""
            if request in (".SH", ".SS"):
                out.append("")
                out.append(rest.strip('"').upper() if request == ".SH" else rest.strip('"'))
                out.append("")
            elif request in (".PP", ".P", ".LP", ".TP", ".IP", ".sp", ".br"):
                out.append("")
            elif request in (".B", ".I", ".BR", ".IR", ".RB", ".RI", ".BI", ".IB"):
                out.append(rest.replace('"', ""))
            continue
        out.append(line)
    text = "\n".join(out)
    text = re.sub(r"\\f[BIRPC]|\\f\(..|\\s[-+]?\d", "", text)
    text = text.replace("\\-", "-").replace("\\(aq", "'").replace("\\(em", "-").replace("\\e", "\\")
    text = re.sub(r"\\\(..", "", text)
    return re.sub(r"\\.", "", text)


@lru_cache(maxsize=None)
def source_text(key):
    path = SOURCES[key]
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".gz"):
        return _man_to_text(gzip.decompress(data).decode("utf-8", "replace"))
    return data.decode("utf-8", "replace")


def paragraphs(text):
    """Paragraphs split at blank lines, their white space collapsed."""
    paras = []
    for block in re.split(r"\n\s*\n", text):
        words = block.split()
        if words:
            paras.append(" ".join(words))
    return paras


@dataclass(frozen=True)
class PageStyle:
    font: str = "sans"
    size: int = 9            # font size in frame pixels at the held distance
    kind: str = "text"       # text, blank (a heading and a few lines), figure (text around a picture)
    columns: int = 1
    margin: float = 0.09     # of the page width


@lru_cache(maxsize=None)
def _font(name, size):
    return ImageFont.truetype(FONTS[name], size)


def _wrap(paras, font, width):
    lines = []
    for para in paras:
        line = ""
        for word in para.split(" "):
            trial = word if not line else line + " " + word
            if font.getlength(trial) <= width or not line:
                line = trial
            else:
                lines.append(line)
                line = word
        lines.append(line)
        lines.append("")
    return lines


PAGE_ASPECT = 1.414  # height over width, as A4

SUPERSAMPLE = 3


@lru_cache(maxsize=64)
def render_page(key, number, style, height):
    """Page `number` (from 0) of source `key` laid out in `style`, as a grey
    image `height` pixels tall (paper white with dark text). Drawn at three
    times the size and reduced, so strokes are smooth at the frame's scale."""
    width = round(height / PAGE_ASPECT)
    ss = SUPERSAMPLE
    w, h = width * ss, height * ss
    page = Image.new("L", (w, h), 232)
    draw = ImageDraw.Draw(page)
    margin = round(style.margin * w)
    font = _font(style.font, style.size * ss)
    leading = round(style.size * ss * 1.45)
    gutter = margin // 2
    col_width = (w - 2 * margin - (style.columns - 1) * gutter) // style.columns
    rows = (h - 2 * margin) // leading
    lines = _wrap(paragraphs(source_text(key)), font, col_width)
    per_page = rows * style.columns
    if style.kind == "blank":
        # A title, a short line or two and a page number: no edges near the middle.
        start = (number * 3) % max(1, len(lines) - 3)
        title = _font("bold", round(style.size * ss * 1.3))
        draw.text((margin, margin), lines[start][:40] or "Notes", font=title, fill=40)
        for i in (1, 2):
            draw.text((margin, margin + round(leading * (1.5 + i))), lines[start + i][:60], font=font, fill=60)
        draw.text((w // 2, h - margin), str(number + 1), font=font, fill=60, anchor="mm")
    else:
        # Pages run through the text in order; a source shorter than the page
        # number wraps round, offset so two numbers never give the same page.
        start = (number * per_page) % max(1, len(lines) - per_page)
        block = None
        if style.kind == "figure":
            top = margin + leading * (rows // 3)
            block = (margin, top, w - margin, top + (h - 2 * margin) // 3)
        y0 = margin
        i = start
        for col in range(style.columns):
            x = margin + col * (col_width + gutter)
            for r in range(rows):
                y = y0 + r * leading
                if block and block[1] - leading < y < block[3]:
                    continue
                if i < len(lines) and lines[i]:
                    draw.text((x, y), lines[i], font=font, fill=38)
                i += 1
        if block:
            # A photograph-like block: smooth shading with a few shapes.
            bx0, by0, bx1, by1 = block
            draw.rectangle(block, fill=150)
            for k in range(6):
                r = (by1 - by0) * (0.08 + 0.04 * (k % 3))
                cx = bx0 + r + (bx1 - bx0 - 2 * r) * ((number * 7 + k * 13) % 17) / 16
                cy = by0 + r + (by1 - by0 - 2 * r) * ((number * 5 + k * 11) % 13) / 12
                draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=70 + 25 * k)
    return page.reduce(ss)
