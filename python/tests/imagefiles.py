"""Small image files of every kind the reading rule names, written here so the
tests need no committed binaries: PNG through a plain writer (every colour
type and depth, each row with another filter, optionally interlaced), JPEG
through Pillow."""
import io
import struct
import zlib

import numpy as np

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def page(rng, height, width, channels, maximum):
    """Pseudo-text on a gradient with noise, samples 0..maximum."""
    y, x = np.mgrid[0:height, 0:width]
    base = 0.7 + 0.2 * x / width
    ink = ((y // 3) % 4 != 0) & (rng.random((height, width)) < 0.25)
    out = []
    for c in range(channels):
        v = np.where(ink, 0.1 + 0.05 * c, base - 0.04 * c) + rng.uniform(-0.04, 0.04, (height, width))
        out.append(np.rint(np.clip(v, 0, 1) * maximum))
    return np.stack(out, axis=-1).astype(np.int64)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def _pack_row(row, depth):
    """One row of samples (W * channels) as the file's bytes."""
    if depth == 16:
        return row.astype(">u2").tobytes()
    if depth == 8:
        return row.astype(np.uint8).tobytes()
    per_byte = 8 // depth
    padded = np.zeros(-(-len(row) // per_byte) * per_byte, dtype=np.uint8)
    padded[:len(row)] = row
    groups = padded.reshape(-1, per_byte)
    packed = np.zeros(len(groups), dtype=np.uint8)
    for i in range(per_byte):
        packed |= groups[:, i] << (8 - depth * (i + 1))
    return packed.tobytes()


def _filter(raw, prior, kind, bpp):
    """PNG's five filters, forward: from the raw bytes, whose predictors are known."""
    raw = raw.astype(np.int32)
    prior = prior.astype(np.int32)
    left = np.concatenate([np.zeros(bpp, np.int32), raw[:-bpp]])
    corner = np.concatenate([np.zeros(bpp, np.int32), prior[:-bpp]])
    if kind == 0:
        predictor = np.zeros_like(raw)
    elif kind == 1:
        predictor = left
    elif kind == 2:
        predictor = prior
    elif kind == 3:
        predictor = (left + prior) >> 1
    else:
        p = left + prior - corner
        pa, pb, pc = abs(p - left), abs(p - prior), abs(p - corner)
        predictor = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, prior, corner))
    return bytes([kind]) + ((raw - predictor) & 255).astype(np.uint8).tobytes()


def _image_data(samples, depth, colour):
    height, width = samples.shape[:2]
    bpp = max(1, CHANNELS[colour] * depth // 8)
    out = bytearray()
    rows = [(samples[y].reshape(-1)) for y in range(height)]
    prior = None
    for y, row in enumerate(rows):
        raw = np.frombuffer(_pack_row(row, depth), dtype=np.uint8)
        if prior is None:
            prior = np.zeros_like(raw)
        out += _filter(raw, prior, y % 5, bpp)
        prior = raw
    return bytes(out)


def png(samples, depth, colour, palette=None, interlace=False, chunks=()):
    """PNG bytes of (H, W, channels) samples."""
    height, width = samples.shape[:2]
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlace else 0)
    if interlace:
        data = b"".join(_image_data(samples[y0::dy, x0::dx], depth, colour)
                        for x0, y0, dx, dy in ADAM7 if width > x0 and height > y0)
    else:
        data = _image_data(samples, depth, colour)
    body = _chunk(b"IHDR", header) + b"".join(_chunk(k, v) for k, v in chunks)
    if palette is not None:
        body += _chunk(b"PLTE", np.asarray(palette, dtype=np.uint8).tobytes())
    return b"\x89PNG\r\n\x1a\n" + body + _chunk(b"IDAT", zlib.compress(data)) + _chunk(b"IEND", b"")


def jpeg(pixels, subsampling=2, progressive=False, quality=90):
    """JPEG bytes of an (H, W) grey or (H, W, 3) RGB uint8 image."""
    from PIL import Image

    out = io.BytesIO()
    mode = "L" if pixels.ndim == 2 else "RGB"
    Image.fromarray(pixels.astype(np.uint8), mode).save(out, "JPEG", quality=quality, subsampling=subsampling,
                                                         progressive=progressive)
    return out.getvalue()


def netpbm(samples, maximum):
    height, width, channels = samples.shape
    magic = b"P5" if channels == 1 else b"P6"
    body = samples.astype(np.uint8 if maximum < 256 else ">u2").tobytes()
    return magic + b"\n# made by the tests\n%d %d\n%d\n" % (width, height, maximum) + body
