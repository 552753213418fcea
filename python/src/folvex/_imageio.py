"""Image files to luma bytes, by the folvex tool's reading rule.

1. The decoder hands over the samples as stored: no gamma, colour profile,
   significant-bits or transparency chunk applies. JPEG: libjpeg-turbo
   (through Pillow) with its defaults: integer IDCT, smooth chroma
   upsampling, its own YCbCr to RGB. PNG: Pillow's samples, except 16-bit
   colour and grey-with-alpha PNGs, which Pillow cuts to 8 bits and are
   decoded here. PGM (P5) and PPM (P6): the bytes, big-endian pairs above 255.
2. A sample s of a file whose samples go up to M becomes (s * 255 + M // 2)
   // M: 8-bit samples as they are, 16-bit ones (s + 128) // 257. A sample
   above M is an error.
3. Alpha is ignored; a palette index picks its entry's red, green and blue
   (an index past the palette is an error).
4. Grey kinds are their own luma; colour pixels 0xFFRRGGBB go through the
   library's ARGB8888 to NV21 conversion and its luma plane is the luma (an
   odd side padded by its last column or row for the conversion).
"""
import struct
import zlib

import numpy as np

from . import _native

# The tool's limits: far above any camera frame, low enough that a forged
# header cannot make a reader allocate gigabytes.
MAX_SIDE = 16384
MAX_PIXELS = 64 << 20

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_luma(path):
    path = str(path)
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        raise ValueError(f"{path}: empty file")
    if data.startswith(PNG_SIGNATURE):
        return _png(data, path)
    if data.startswith(b"\xff\xd8"):
        return _jpeg(data, path)
    if data[:2] in (b"P5", b"P6"):
        return _netpbm(data, path)
    raise ValueError(f"{path}: not a PNG, JPEG, PGM or PPM file")


def _check_size(width, height, path):
    if width < 1 or height < 1 or width > MAX_SIDE or height > MAX_SIDE or width * height > MAX_PIXELS:
        raise ValueError(f"{path}: size {width}x{height} out of range")


def _to_8_bits(samples, maximum, path):
    samples = samples.astype(np.uint32)
    if maximum == 255:
        return samples.astype(np.uint8)
    if samples.size and int(samples.max()) > maximum:
        raise ValueError(f"{path}: sample above the maximum value {maximum}")
    return ((samples * 255 + maximum // 2) // maximum).astype(np.uint8)


def colour_luma(rgb):
    """Luma of an (H, W, 3) uint8 RGB image through the library's conversion."""
    height, width = rgb.shape[:2]
    padded = rgb
    if (width | height) & 1:
        padded = np.pad(rgb, ((0, height & 1), (0, width & 1), (0, 0)), mode="edge")
    r, g, b = (padded[..., i].astype(np.uint32) for i in range(3))
    argb = np.uint32(0xFF000000) | (r << 16) | (g << 8) | b
    frame = _native.argb8888_to_nv21(argb)
    return np.ascontiguousarray(frame[:height, :width])


# ---- JPEG ------------------------------------------------------------------------


def _jpeg(data, path):
    import io

    from PIL import Image

    try:
        with Image.open(io.BytesIO(data)) as image:
            _check_size(image.width, image.height, path)
            image.load()
            mode = image.mode
            pixels = np.asarray(image)
    except (OSError, SyntaxError, Image.DecompressionBombError) as error:
        raise ValueError(f"{path}: corrupt JPEG: {error}") from None
    if mode == "L":
        return np.ascontiguousarray(pixels)
    if mode == "RGB":
        return colour_luma(pixels)
    raise ValueError(f"{path}: {mode} JPEG not supported")


# ---- PNG ---------------------------------------------------------------------------


def _png_chunks(data, path):
    position = len(PNG_SIGNATURE)
    chunks = []
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if len(body) != length or position + 12 + length > len(data):
            raise ValueError(f"{path}: truncated PNG")
        if zlib.crc32(kind + body) != struct.unpack(">I", data[position + 8 + length:position + 12 + length])[0]:
            raise ValueError(f"{path}: corrupt PNG (bad checksum in {kind.decode('latin-1')})")
        chunks.append((kind, body))
        position += 12 + length
        if kind == b"IEND":
            return chunks
    raise ValueError(f"{path}: truncated PNG")


def _png(data, path):
    chunks = _png_chunks(data, path)
    if not chunks or chunks[0][0] != b"IHDR" or len(chunks[0][1]) != 13:
        raise ValueError(f"{path}: corrupt PNG (no header)")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    _check_size(width, height, path)
    palette = b"".join(body for kind, body in chunks if kind == b"PLTE")
    if depth == 16 and colour in (2, 4, 6):
        samples = _png_samples(chunks, width, height, depth, colour, interlace, path)
    else:
        samples = _pillow_png_samples(data, path, depth, colour)
    if colour == 3:
        entries = len(palette) // 3
        if samples.size and int(samples.max()) >= entries:
            raise ValueError(f"{path}: palette index past the palette's {entries} entries")
        table = np.frombuffer(palette[:entries * 3], dtype=np.uint8).reshape(-1, 3)
        return colour_luma(table[samples])
    maximum = (1 << depth) - 1
    if colour in (0, 4):  # grey, grey with alpha
        grey = samples if samples.ndim == 2 else samples[..., 0]
        return np.ascontiguousarray(_to_8_bits(grey, maximum, path))
    return colour_luma(_to_8_bits(samples[..., :3], maximum, path))


def _pillow_png_samples(data, path, depth, colour):
    """Samples as stored, from Pillow: exact for every PNG kind but 16-bit
    colour and grey with alpha."""
    import io

    from PIL import Image

    try:
        with Image.open(io.BytesIO(data)) as image:
            image.load()
            mode = image.mode
            pixels = np.asarray(image)
    except (OSError, SyntaxError, ValueError, Image.DecompressionBombError) as error:
        raise ValueError(f"{path}: corrupt PNG: {error}") from None
    if colour == 0 and depth < 8:
        # Pillow spreads low-depth grey over 0-255 (mode "1" as booleans):
        # back to the samples, so every depth takes the one rounding step.
        scale = 255 // ((1 << depth) - 1)
        return (pixels.astype(np.uint16) * (255 if mode == "1" else 1) // scale).astype(np.uint16)
    return pixels


def _png_samples(chunks, width, height, depth, colour, interlace, path):
    """Samples of a PNG decoded here (16-bit kinds): (H, W, channels) uint16."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    pixel_bytes = channels * depth // 8
    try:
        raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    except zlib.error as error:
        raise ValueError(f"{path}: corrupt PNG: {error}") from None
    image = np.zeros((height, width, channels), dtype=np.uint16)
    passes = [(0, 0, 1, 1)] if interlace == 0 else [
        (0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    position = 0
    for x0, y0, dx, dy in passes:
        pass_width = (width - x0 + dx - 1) // dx if width > x0 else 0
        pass_height = (height - y0 + dy - 1) // dy if height > y0 else 0
        if pass_width == 0 or pass_height == 0:
            continue
        row_bytes = pass_width * pixel_bytes
        size = pass_height * (row_bytes + 1)
        if position + size > len(raw):
            raise ValueError(f"{path}: truncated PNG data")
        rows = _unfilter(raw[position:position + size], pass_height, row_bytes, pixel_bytes, path)
        position += size
        words = rows.reshape(pass_height, pass_width, channels, 2).astype(np.uint16)
        image[y0::dy, x0::dx] = (words[..., 0] << 8) | words[..., 1]
    return image


def _unfilter(data, height, row_bytes, pixel_bytes, path):
    rows = np.frombuffer(data, dtype=np.uint8).reshape(height, row_bytes + 1)
    out = np.zeros((height, row_bytes), dtype=np.uint8)
    prior = np.zeros(row_bytes, dtype=np.uint8)
    for y in range(height):
        kind, line = rows[y, 0], rows[y, 1:]
        if kind == 0:
            row = line.copy()
        elif kind == 1:
            row = np.cumsum(line.reshape(-1, pixel_bytes), axis=0, dtype=np.uint8).reshape(-1)
        elif kind == 2:
            row = line + prior
        elif kind in (3, 4):
            row = line.astype(np.int32)
            up = prior.astype(np.int32)
            for x in range(row_bytes):
                left = row[x - pixel_bytes] if x >= pixel_bytes else 0
                if kind == 3:
                    row[x] = (row[x] + ((left + up[x]) >> 1)) & 255
                else:
                    corner = up[x - pixel_bytes] if x >= pixel_bytes else 0
                    p = left + up[x] - corner
                    pa, pb, pc = abs(p - left), abs(p - up[x]), abs(p - corner)
                    predictor = left if pa <= pb and pa <= pc else (up[x] if pb <= pc else corner)
                    row[x] = (row[x] + predictor) & 255
            row = row.astype(np.uint8)
        else:
            raise ValueError(f"{path}: corrupt PNG (filter type {kind})")
        out[y] = row
        prior = row
    return out


# ---- PGM and PPM ----------------------------------------------------------------------


def _netpbm(data, path):
    fields = []
    position = 2
    while len(fields) < 3:
        while position < len(data) and data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            while position < len(data) and data[position:position + 1] not in (b"\n", b"\r"):
                position += 1
            continue
        start = position
        while position < len(data) and data[position:position + 1].isdigit():
            position += 1
        if start == position:
            raise ValueError(f"{path}: corrupt {data[:2].decode()} header")
        fields.append(int(data[start:position]))
    if position >= len(data) or not data[position:position + 1].isspace():
        raise ValueError(f"{path}: corrupt {data[:2].decode()} header")
    position += 1
    width, height, maximum = fields
    _check_size(width, height, path)
    if not 1 <= maximum <= 65535:
        raise ValueError(f"{path}: maximum value {maximum} out of range")
    channels = 1 if data[:2] == b"P5" else 3
    sample_bytes = 1 if maximum < 256 else 2
    size = width * height * channels * sample_bytes
    body = data[position:position + size]
    if len(body) < size:
        raise ValueError(f"{path}: truncated {data[:2].decode()} data")
    samples = np.frombuffer(body, dtype=np.uint8 if sample_bytes == 1 else ">u2").reshape(height, width, channels)
    samples = _to_8_bits(samples, maximum, path)
    if channels == 1:
        return np.ascontiguousarray(samples[..., 0])
    return colour_luma(samples)
