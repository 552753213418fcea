"""The host library's answers for the web package's tests.

Runs every job of the C interface of a host build (libfolvex.so, through
ctypes) on a table of sizes and strides and on the sample frames' grey
planes, and writes the inputs and the results into one folder: cases.json
plus the raw planes it names. The node tests feed the same inputs to the
package and compare every result with these, bit for bit.

usage: make_reference.py LIBFOLVEX OUT_DIR [SAMPLE.y ...]
(each SAMPLE.y with a SAMPLE.json beside it, the tool's --json description
of the file, which gives its width and height)
"""
import ctypes
import json
import math
import os
import sys

U8P = ctypes.POINTER(ctypes.c_uint8)
I32 = ctypes.c_int32
SIZE = ctypes.c_size_t


class BlurResult(ctypes.Structure):
    _fields_ = [("blurred", I32), ("sharp_share", ctypes.c_float), ("quadrant_share", ctypes.c_float * 4),
                ("edge_count", I32 * 4), ("sharp_edge_count", I32 * 4)]


class Library:
    def __init__(self, path):
        lib = ctypes.CDLL(path)
        self.lib = lib
        proto = {
            "folvex_workspace_create": [ctypes.POINTER(ctypes.c_void_p)],
            "folvex_blur": [ctypes.c_void_p, U8P, I32, SIZE, I32, I32, ctypes.POINTER(BlurResult)],
            "folvex_statistics": [U8P, I32, SIZE, I32, I32, ctypes.c_float * 8],
            "folvex_bucket_distribution": [ctypes.c_void_p, U8P, I32, SIZE, I32, I32, I32 * 16],
            "folvex_signature": [ctypes.c_void_p, I32, I32, I32 * 33],
            "folvex_signature_distance": [I32 * 33, I32 * 33, I32, ctypes.POINTER(I32)],
            "folvex_downsample": [U8P, I32, SIZE, I32, I32, I32, U8P, I32, SIZE],
            "folvex_edge_bitmap": [U8P, I32, SIZE, I32, I32, U8P, I32, SIZE],
            "folvex_nv21_to_argb8888": [U8P, I32, SIZE, U8P, I32, SIZE, I32, I32, U8P, I32, SIZE],
            "folvex_nv21_to_argb8888_half": [U8P, I32, SIZE, U8P, I32, SIZE, I32, I32, U8P, I32, SIZE],
            "folvex_nv21_to_rgb565": [U8P, I32, SIZE, U8P, I32, SIZE, I32, I32, U8P, I32, SIZE],
            "folvex_argb8888_to_nv21": [U8P, I32, SIZE, I32, I32, U8P, I32, SIZE, U8P, I32, SIZE],
            "folvex_rgb565_to_nv21": [U8P, I32, SIZE, I32, I32, U8P, I32, SIZE, U8P, I32, SIZE],
            "folvex_rgba_to_nv21": [U8P, I32, SIZE, I32, I32, U8P, I32, SIZE, U8P, I32, SIZE],
        }
        for name, args in proto.items():
            getattr(lib, name).argtypes = args
            getattr(lib, name).restype = ctypes.c_int
        lib.folvex_downsampled_size.argtypes = [I32, I32]
        lib.folvex_downsampled_size.restype = I32
        self.workspace = ctypes.c_void_p()
        self.ok(lib.folvex_workspace_create(ctypes.byref(self.workspace)), "workspace")

    @staticmethod
    def ok(status, what):
        if status != 0:
            raise SystemExit(f"make_reference: {what} failed with status {status}")

    def call(self, name, *args):
        self.ok(getattr(self.lib, name)(*args), name)


def buffer(data):
    """A ctypes byte buffer holding `data` (bytes), and its pointer."""
    raw = (ctypes.c_uint8 * max(len(data), 1)).from_buffer_copy(bytes(data) or b"\0")
    return raw, ctypes.cast(raw, U8P)


def output(length, fill=0):
    raw = (ctypes.c_uint8 * length)(*([fill] * length)) if fill else (ctypes.c_uint8 * length)()
    return raw, ctypes.cast(raw, U8P)


def noise(count, seed):
    state = seed & 0xFFFFFFFF
    out = bytearray(count)
    for i in range(count):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        out[i] = state >> 24
    return out


def page(width, height, seed):
    """A page-like grey frame: text-like strokes on paper with noise, so the
    blur verdict, the buckets and the edges see edges of every strength."""
    n = noise(width * height, seed)
    out = bytearray(width * height)
    for y in range(height):
        row = y * width
        stroke_row = (y // 3 + seed) % 5 < 2
        for x in range(width):
            v = 200 + (n[row + x] & 15)
            if stroke_row and ((x + y // 7) // 4) % 3 == 0:
                v = 30 + (n[row + x] & 31)
            if (x + 2 * y) % 97 < 3:
                v = n[row + x]
            out[row + x] = v
    return out


def padded(dense, row_bytes, rows, stride, fill=0xA5):
    """Rows of `row_bytes` at `stride`, the padding filled; no padding after the last row."""
    out = bytearray()
    for y in range(rows):
        out += dense[y * row_bytes:(y + 1) * row_bytes]
        if y + 1 < rows:
            out += bytes([fill]) * (stride - row_bytes)
    return out


class Writer:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)

    def file(self, data, hint):
        self.count += 1
        name = f"{self.count:04d}-{hint}.bin"
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(bytes(data))
        return name


def floats(values):
    # NaN has no JSON form: null stands for it.
    return [None if math.isnan(v) else v for v in values]


def grey_cases(lib, out, width, height, stride, pixels, label):
    """Every grey job on one plane (dense pixels, given at `stride`)."""
    plane = padded(pixels, width, height, stride)
    raw, ptr = buffer(plane)
    length = len(plane)
    case = {"label": label, "width": width, "height": height, "stride": stride,
            "input": out.file(plane, f"grey-{width}x{height}")}
    blur = BlurResult()
    lib.call("folvex_blur", lib.workspace, ptr, stride, length, width, height, ctypes.byref(blur))
    case["blur"] = {"blurred": bool(blur.blurred), "sharpShare": blur.sharp_share,
                    "quadrantShare": list(blur.quadrant_share), "edgeCount": list(blur.edge_count),
                    "sharpEdgeCount": list(blur.sharp_edge_count)}
    stats = (ctypes.c_float * 8)()
    lib.call("folvex_statistics", ptr, stride, length, width, height, stats)
    case["statistics"] = floats(list(stats))
    counts = (I32 * 16)()
    lib.call("folvex_bucket_distribution", lib.workspace, ptr, stride, length, width, height, counts)
    case["distribution"] = list(counts)
    signature = (I32 * 33)()
    lib.call("folvex_signature", lib.workspace, width, height, signature)
    case["signature"] = list(signature)
    edges, edges_ptr = output(width * height)
    lib.call("folvex_edge_bitmap", ptr, stride, length, width, height, edges_ptr, width, width * height)
    case["edges"] = out.file(bytes(edges), "edges")
    case["downsample"] = []
    for factor in (1, 2, 3, 4, 7):
        w = lib.lib.folvex_downsampled_size(width, factor)
        h = lib.lib.folvex_downsampled_size(height, factor)
        small, small_ptr = output(w * h)
        lib.call("folvex_downsample", ptr, stride, length, width, height, factor, small_ptr, w, w * h)
        case["downsample"].append({"factor": factor, "width": w, "height": h,
                                   "output": out.file(bytes(small), f"down{factor}")})
    return case, signature


def colour_cases(lib, out, width, height, luma_stride, chroma_stride, pixel_pad, seed):
    """Every conversion on one even size, with padded input rows."""
    n = width * height
    luma = page(width, height, seed)
    chroma = noise(n // 2, seed + 1)
    y_plane = padded(luma, width, height, luma_stride)
    vu_plane = padded(chroma, width, height // 2, chroma_stride)
    case = {"width": width, "height": height, "lumaStride": luma_stride, "chromaStride": chroma_stride,
            "luma": out.file(y_plane, f"luma-{width}x{height}"), "chroma": out.file(vu_plane, "chroma")}
    _y, y_ptr = buffer(y_plane)
    _vu, vu_ptr = buffer(vu_plane)
    planes = (y_ptr, luma_stride, len(y_plane), vu_ptr, chroma_stride, len(vu_plane), width, height)
    argb, argb_ptr = output(4 * n)
    lib.call("folvex_nv21_to_argb8888", *planes, argb_ptr, 4 * width, 4 * n)
    case["argb"] = out.file(bytes(argb), "argb")
    half, half_ptr = output(n)
    lib.call("folvex_nv21_to_argb8888_half", *planes, half_ptr, 2 * width, n)
    case["argbHalf"] = out.file(bytes(half), "argb-half")
    rgb565, rgb565_ptr = output(2 * n)
    lib.call("folvex_nv21_to_rgb565", *planes, rgb565_ptr, 2 * width, 2 * n)
    case["rgb565"] = out.file(bytes(rgb565), "rgb565")

    # To NV21, from inputs that hit every clamp: noise.
    sources = {"argb": (4, 4 * (width + pixel_pad)), "rgb565": (2, 2 * width + pixel_pad),
               "rgba": (4, 4 * width + pixel_pad)}
    case["toNv21"] = {}
    for kind, (per_pixel, stride) in sources.items():
        dense = noise(per_pixel * n, seed + 7 + per_pixel)
        plane = padded(dense, per_pixel * width, height, stride)
        _p, p_ptr = buffer(plane)
        y_out, y_out_ptr = output(n)
        vu_out, vu_out_ptr = output(n // 2)
        call = {"argb": "folvex_argb8888_to_nv21", "rgb565": "folvex_rgb565_to_nv21",
                "rgba": "folvex_rgba_to_nv21"}[kind]
        lib.call(call, p_ptr, stride, len(plane), width, height, y_out_ptr, width, n, vu_out_ptr, width, n // 2)
        case["toNv21"][kind] = {"stride": stride, "input": out.file(plane, f"{kind}-in"),
                                "luma": out.file(bytes(y_out), f"{kind}-luma"),
                                "chroma": out.file(bytes(vu_out), f"{kind}-chroma")}
    return case


# Grey sizes: the smallest, around the vector blocks and the 256 blur window
# and the 480 crop, odd sizes, thin frames, the C interface's parity sizes,
# and a camera frame; strides dense and padded by odd amounts.
GREY_SIZES = [(1, 1, 0), (2, 2, 0), (3, 3, 0), (3, 5, 4), (7, 3, 0), (16, 16, 0), (17, 13, 9), (17, 33, 0),
              (31, 33, 1), (64, 48, 0), (63, 47, 13), (127, 129, 0), (255, 257, 3), (256, 256, 0), (257, 255, 64),
              (300, 260, 7), (320, 240, 0), (320, 256, 0), (479, 481, 5), (480, 480, 0), (481, 479, 0),
              (481, 2, 0), (999, 3, 1), (1, 5000, 2), (640, 480, 32), (1280, 720, 0)]
# NV21 sizes (even): as the C parity table, with padded planes.
NV21_SIZES = [(2, 2, 0), (4, 2, 3), (6, 4, 0), (16, 16, 5), (34, 18, 0), (64, 48, 13), (98, 66, 1),
              (320, 240, 0), (640, 480, 16)]


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    lib = Library(sys.argv[1])
    out = Writer(sys.argv[2])
    manifest = {"grey": [], "nv21": [], "samples": [], "distances": []}
    signatures = []
    for i, (w, h, pad) in enumerate(GREY_SIZES):
        case, signature = grey_cases(lib, out, w, h, w + pad, page(w, h, 11 + i), f"{w}x{h} stride {w + pad}")
        manifest["grey"].append(case)
        signatures.append(signature)
    # Distances between the table's signatures, each with the next.
    for i in range(len(signatures) - 1):
        distance = I32()
        lib.call("folvex_signature_distance", signatures[i], signatures[i + 1], 33, ctypes.byref(distance))
        manifest["distances"].append({"a": i, "b": i + 1, "distance": distance.value})
    # Flat planes: the statistics' and the edge stretch's special cases.
    for value in (0, 255):
        case, _ = grey_cases(lib, out, 40, 30, 40, bytearray([value]) * 1200, f"flat {value}")
        manifest["grey"].append(case)
    for i, (w, h, pad) in enumerate(NV21_SIZES):
        luma_stride = w + pad
        chroma_stride = w + (2 * pad + 1 if pad else 0)
        manifest["nv21"].append(colour_cases(lib, out, w, h, luma_stride, chroma_stride, pad, 101 + i))
    previous = None
    for path in sys.argv[3:]:
        with open(path[:-2] + ".json") as f:
            described = json.load(f)
        w, h = described["width"], described["height"]
        with open(path, "rb") as f:
            pixels = bytearray(f.read())
        case, signature = grey_cases(lib, out, w, h, w, pixels, os.path.basename(path))
        if previous is not None and len(previous) == len(signature):
            distance = I32()
            lib.call("folvex_signature_distance", previous, signature, 33, ctypes.byref(distance))
            case["distanceToPrevious"] = distance.value
        previous = signature
        manifest["samples"].append(case)
    with open(os.path.join(sys.argv[2], "cases.json"), "w") as f:
        json.dump(manifest, f)
    print(f"make_reference: {len(manifest['grey'])} grey, {len(manifest['nv21'])} NV21, "
          f"{len(manifest['samples'])} sample cases, {out.count} files")


if __name__ == "__main__":
    main()
