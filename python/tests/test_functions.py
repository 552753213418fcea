"""Every function's results equal the tool's on the same frames, and are the
same whatever layout the arrays come in (padded rows, sub-rectangles, views
the library cannot read in place, a luma and a VU plane apart)."""
import re
import threading

import numpy as np
import pytest
from PIL import Image

import folvex

import imagefiles

# Sizes around the measures' thresholds: below and past the blur window
# (256) and the scene crop (480), odd sides, a single row.
GREY_SIZES = [(61, 47), (300, 200), (640, 480), (1280, 720), (481, 700), (97, 1)]
NV21_SIZES = [(2, 2), (62, 46), (640, 480), (34, 100)]


def grey_frame(rng, width, height):
    return imagefiles.page(rng, height, width, 1, 255)[..., 0].astype(np.uint8)


def nv21_frame(rng, width, height):
    frame = rng.integers(0, 256, (height * 3 // 2, width), dtype=np.uint8)
    frame[:height] = grey_frame(rng, width, height)
    return frame


def write_pgm(path, grey):
    path.write_bytes(imagefiles.netpbm(grey[..., None], 255))
    return path


def read_rgb(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"))


def rgb_of(argb):
    return np.stack([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255], axis=-1).astype(np.uint8)


def argb_of(rgb):
    r, g, b = (rgb[..., i].astype(np.uint32) for i in range(3))
    return np.uint32(0xFF000000) | r << 16 | g << 8 | b


# ---- The tool's results -----------------------------------------------------------


@pytest.mark.parametrize("width,height", GREY_SIZES)
def test_measures_equal_the_tools(width, height, rng, tool, tmp_path):
    grey = grey_frame(rng, width, height)
    expected = tool.json("analyze", write_pgm(tmp_path / "frame.pgm", grey))[0]
    result = folvex.blur(grey)
    assert result.blurred == expected["blurred"] == folvex.is_blurred(grey)
    sharpness = expected["sharpness"]
    assert np.float32(result.sharp_share) == np.float32(sharpness["averageShare"])
    assert [np.float32(s) for s in result.quadrant_shares] == [np.float32(s) for s in sharpness["quadrantShares"]]
    assert list(result.edge_counts) == sharpness["edges"]
    assert list(result.sharp_edge_counts) == sharpness["sharpEdges"]
    stats = folvex.statistics(grey)
    for prefix, part in (("intensity", expected["statistics"]["intensity"]), ("gradient", expected["statistics"]["gradient"])):
        for name in ("minimum", "mean", "maximum", "deviation"):
            value, want = getattr(stats, f"{prefix}_{name}"), part[name]
            if want is None:  # JSON's null for NaN
                assert np.isnan(value)
            else:
                assert np.float32(value) == np.float32(want), (prefix, name)
    assert folvex.bucket_distribution(grey).tolist() == expected["buckets"]
    assert folvex.signature(grey).tolist() == expected["signature"]


@pytest.mark.parametrize("factor", [1, 2, 3, 4, 8])
def test_downsample_and_edges_equal_the_tools(factor, rng, tool, tmp_path):
    grey = grey_frame(rng, 203, 117)
    source = write_pgm(tmp_path / "frame.pgm", grey)
    tool.run("downsample", source, factor, tmp_path / "small.pgm")
    np.testing.assert_array_equal(folvex.downsample(grey, factor), imagefiles_read_pgm(tmp_path / "small.pgm"))
    if factor == 1:
        tool.run("edges", source, tmp_path / "edges.png")
        np.testing.assert_array_equal(folvex.edge_bitmap(grey), folvex.read_luma(tmp_path / "edges.png"))


def imagefiles_read_pgm(path):
    from conftest import read_pgm
    return read_pgm(path)


@pytest.mark.parametrize("width,height", NV21_SIZES)
def test_frame_jobs_equal_the_tools(width, height, rng, tool, tmp_path):
    frame = nv21_frame(rng, width, height)
    source = tmp_path / "frame.nv21"
    source.write_bytes(frame.tobytes())
    size = f"{width}x{height}"
    tool.run("convert", source, "--size", size, tmp_path / "full.png")
    np.testing.assert_array_equal(rgb_of(folvex.nv21_to_argb8888(frame)), read_rgb(tmp_path / "full.png"))
    tool.run("convert", source, "--size", size, "--half", tmp_path / "half.png")
    np.testing.assert_array_equal(rgb_of(folvex.nv21_to_argb8888(frame, half=True)), read_rgb(tmp_path / "half.png"))
    tool.run("convert", source, "--size", size, "--rgb565", tmp_path / "rgb565.png")
    v = folvex.nv21_to_rgb565(frame).astype(np.uint32)
    r5, g6, b5 = v >> 11, (v >> 5) & 63, v & 31
    widened = np.stack([r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2], axis=-1).astype(np.uint8)
    np.testing.assert_array_equal(widened, read_rgb(tmp_path / "rgb565.png"))
    for degrees in (0, 90, 180):
        tool.run("rotate", source, "--size", size, degrees, tmp_path / f"r{degrees}.nv21")
        assert folvex.rotate(frame, degrees).tobytes() == (tmp_path / f"r{degrees}.nv21").read_bytes(), degrees
    tool.run("mirror", source, "--size", size, tmp_path / "m.nv21")
    assert folvex.mirror(frame).tobytes() == (tmp_path / "m.nv21").read_bytes()


@pytest.mark.parametrize("width,height", NV21_SIZES)
def test_to_nv21_equals_the_tools(width, height, rng, tool, tmp_path):
    rgb = imagefiles.page(rng, height, width, 3, 255).astype(np.uint8)
    source = tmp_path / "colour.png"
    Image.fromarray(rgb, "RGB").save(source)
    tool.run("to-nv21", source, tmp_path / "a.nv21")
    assert folvex.argb8888_to_nv21(argb_of(rgb)).tobytes() == (tmp_path / "a.nv21").read_bytes()
    tool.run("to-nv21", source, "--via-rgb565", tmp_path / "b.nv21")
    p = argb_of(rgb)
    rgb565 = (((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31)).astype(np.uint16)
    assert folvex.rgb565_to_nv21(rgb565).tobytes() == (tmp_path / "b.nv21").read_bytes()


def test_signature_distance_equals_the_tools_scan(sample_files, tool):
    # The signature rule's scan reports the distances.
    frames = tool.json("scan", *sample_files, "--rule", "signature")["frames"]
    signatures = [folvex.signature(folvex.read_luma(p)) for p in sample_files]
    for i in range(1, len(signatures)):
        assert folvex.signature_distance(signatures[i], signatures[i - 1]) == frames[i]["distance"]
        assert folvex.signature_distance(signatures[i].tolist(), list(signatures[i - 1])) == frames[i]["distance"]


def test_cpu_features_and_version_equal_the_tools(tool):
    cpu = tool.json("cpu")
    features = folvex.cpu_features()
    assert (features.family, features.features, features.count) == (cpu["family"], cpu["features"], cpu["cpuCount"])
    assert folvex.__version__ == tool.run("--version").split()[-1]
    from importlib.metadata import version
    assert version("folvex") == folvex.__version__


# ---- Layouts ---------------------------------------------------------------------------


def padded(array, extra=13, offset=(3, 5)):
    """The array as a view into a larger one: rows apart by more than their
    width, starting inside the buffer, the rest a sentinel."""
    h, w = array.shape[:2]
    big = np.full((h + offset[0] + 2, w + offset[1] + extra) + array.shape[2:], 0xA5, dtype=array.dtype)
    view = big[offset[0]:offset[0] + h, offset[1]:offset[1] + w]
    view[...] = array
    return view


# Views the library cannot read where they are: each is copied once.
def transposed(a):
    return np.ascontiguousarray(a.T).T


def reversed_rows(a):
    return np.ascontiguousarray(a[::-1])[::-1]


def column_step(a):
    wide = np.zeros((a.shape[0], a.shape[1] * 2) + a.shape[2:], dtype=a.dtype)
    wide[:, ::2] = a
    return wide[:, ::2]


def misaligned(a):
    """Rows that start one byte past an element's alignment (an ARGB view of
    a byte buffer at an odd offset)."""
    raw = np.zeros(a.nbytes + 1, np.uint8)
    view = raw[1:].view(a.dtype).reshape(a.shape)
    view[...] = a
    return view


LAYOUTS = [padded, transposed, reversed_rows, column_step, misaligned, lambda a: a[None][0]]


def same(a, b):
    if isinstance(a, tuple):
        return all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, np.ndarray):
        return a.dtype == b.dtype and a.shape == b.shape and np.array_equal(a, b, equal_nan=True)
    return a == b or (a != a and b != b)


GREY_JOBS = {
    "blur": lambda g: tuple(getattr(folvex.blur(g), k) for k in ("blurred", "sharp_share", "quadrant_shares")),
    "statistics": lambda g: tuple(folvex.statistics(g)),
    "bucket_distribution": folvex.bucket_distribution,
    "signature": folvex.signature,
    "downsample": lambda g: folvex.downsample(g, 3),
    "edge_bitmap": folvex.edge_bitmap,
}


@pytest.mark.parametrize("layout", range(len(LAYOUTS)))
@pytest.mark.parametrize("job", sorted(GREY_JOBS))
def test_grey_layouts_give_the_dense_results(job, layout, rng):
    grey = grey_frame(rng, 517, 301)
    view = LAYOUTS[layout](grey)
    assert np.array_equal(view, grey)
    assert same(GREY_JOBS[job](view), GREY_JOBS[job](grey))


class Subarray(np.ndarray):
    pass


def first_call_on_a_new_thread(call):
    results = []
    thread = threading.Thread(target=lambda: results.append(call()))
    thread.start()
    thread.join()
    return results[0]


def read_only(grey):
    grey = grey.copy()
    grey.flags.writeable = False
    return grey


# blur and is_blurred answer ordinary arrays on a short path of their own and
# hand everything else to the checked one: each way in, the same verdict.
BLUR_CALLS = {
    "keyword": lambda g: (folvex.blur(luma=g), folvex.is_blurred(luma=g)),
    "thread's first call": lambda g: first_call_on_a_new_thread(lambda: (folvex.blur(g), folvex.is_blurred(g))),
    "read-only": lambda g: (folvex.blur(read_only(g)), folvex.is_blurred(read_only(g))),
    "ndarray subclass": lambda g: (folvex.blur(g.view(Subarray)), folvex.is_blurred(g.view(Subarray))),
}


@pytest.mark.parametrize("way", sorted(BLUR_CALLS))
def test_blur_answers_alike_however_called(way, rng):
    grey = grey_frame(rng, 300, 200)
    expected = folvex.blur(grey)
    assert re.fullmatch(r"Blur\(blurred=(True|False), sharp_share=[0-9.e-]+\)", repr(expected))
    fields = ("blurred", "sharp_share", "quadrant_shares", "edge_counts", "sharp_edge_counts")
    blur, blurred = BLUR_CALLS[way](grey)
    assert isinstance(blur, folvex.Blur)
    assert [getattr(blur, f) for f in fields] == [getattr(expected, f) for f in fields]
    assert blurred is expected.blurred


FRAME_JOBS = {
    "nv21_to_argb8888": folvex.nv21_to_argb8888,
    "half": lambda f: folvex.nv21_to_argb8888(f, half=True),
    "nv21_to_rgb565": folvex.nv21_to_rgb565,
    "mirror": folvex.mirror,
    "rotate90": lambda f: folvex.rotate(f, 90),
    "rotate180": lambda f: folvex.rotate(f, 180),
}


@pytest.mark.parametrize("job", sorted(FRAME_JOBS))
def test_frame_layouts_give_the_dense_results(job, rng):
    width, height = 70, 38
    frame = nv21_frame(rng, width, height)
    expected = FRAME_JOBS[job](frame)
    luma, vu = frame[:height], frame[height:]
    forms = [padded(frame), (luma, vu), (padded(luma, 3), padded(vu, 40, (1, 2))), [transposed(luma), vu]]
    for form in forms:
        assert same(FRAME_JOBS[job](form), expected)


def test_argb_as_words_or_bytes(rng):
    frame = nv21_frame(rng, 40, 20)
    words = folvex.nv21_to_argb8888(frame)
    as_bytes = np.zeros((20, 40, 4), dtype=np.uint8)
    assert folvex.nv21_to_argb8888(frame, out=as_bytes) is as_bytes
    np.testing.assert_array_equal(as_bytes, words.view(np.uint8).reshape(20, 40, 4))
    assert as_bytes[0, 0, 3] == 255  # blue, green, red, alpha in memory
    nv21 = folvex.argb8888_to_nv21(words)
    np.testing.assert_array_equal(folvex.argb8888_to_nv21(as_bytes), nv21)
    np.testing.assert_array_equal(folvex.argb8888_to_nv21(padded(words)), nv21)
    np.testing.assert_array_equal(folvex.argb8888_to_nv21(padded(as_bytes, 4)), nv21)
    np.testing.assert_array_equal(folvex.argb8888_to_nv21(misaligned(words)), nv21)
    np.testing.assert_array_equal(folvex.argb8888_to_nv21(misaligned(as_bytes)), nv21)


def sentinel_view(shape, dtype, extra=11):
    big = np.full((shape[0] + 4, shape[1] + extra) + tuple(shape[2:]), 0x5A, dtype=dtype)
    return big, big[2:2 + shape[0], 3:3 + shape[1]]


OUT_JOBS = [
    ("downsample", lambda g, f, out: folvex.downsample(g, 3, out=out), "grey", np.uint8),
    ("edge_bitmap", lambda g, f, out: folvex.edge_bitmap(g, out=out), "grey", np.uint8),
    ("nv21_to_argb8888", lambda g, f, out: folvex.nv21_to_argb8888(f, out=out), "frame", np.uint32),
    ("half", lambda g, f, out: folvex.nv21_to_argb8888(f, half=True, out=out), "frame", np.uint32),
    ("nv21_to_rgb565", lambda g, f, out: folvex.nv21_to_rgb565(f, out=out), "frame", np.uint16),
    ("mirror", lambda g, f, out: folvex.mirror(f, out=out), "frame", np.uint8),
    ("rotate90", lambda g, f, out: folvex.rotate(f, 90, out=out), "frame", np.uint8),
    ("argb8888_to_nv21", lambda g, f, out: folvex.argb8888_to_nv21(folvex.nv21_to_argb8888(f), out=out), "frame", np.uint8),
]


@pytest.mark.parametrize("name,job,source,dtype", OUT_JOBS, ids=[j[0] for j in OUT_JOBS])
def test_out_is_written_in_place_and_nothing_around_it(name, job, source, dtype, rng):
    grey = grey_frame(rng, 90, 60)
    frame = nv21_frame(rng, 90, 60)
    expected = job(grey, frame, None)
    big, view = sentinel_view(expected.shape, dtype)
    if name == "edge_bitmap":
        view[...] = 0  # the border is the caller's
    before = big.copy()
    assert job(grey, frame, view) is view
    np.testing.assert_array_equal(view, expected)
    outside = np.ones(big.shape, dtype=bool)
    outside[2:2 + expected.shape[0], 3:3 + expected.shape[1]] = False
    np.testing.assert_array_equal(big[outside], before[outside])


def test_nv21_out_as_two_planes(rng):
    frame = nv21_frame(rng, 90, 60)
    luma, vu = np.zeros((60, 90), np.uint8), np.zeros((30, 90), np.uint8)
    out = (luma, vu)
    assert folvex.rotate(frame, 180, out=out) is out
    np.testing.assert_array_equal(np.vstack([luma, vu]), folvex.rotate(frame, 180))


def test_in_place_jobs(rng):
    frame = nv21_frame(rng, 90, 60)
    expected = folvex.mirror(frame)
    assert folvex.mirror(frame, out=frame) is frame
    np.testing.assert_array_equal(frame, expected)
    grey = grey_frame(rng, 90, 60)
    expected = folvex.downsample(grey, 2)
    folvex.downsample(grey, 2, out=grey[:30, :45])  # the library's in-place result
    np.testing.assert_array_equal(grey[:30, :45], expected)


def test_read_only_inputs_are_read_in_place(rng):
    grey = grey_frame(rng, 300, 200)
    view = padded(grey)
    view.flags.writeable = False
    assert folvex.signature(view).tolist() == folvex.signature(grey).tolist()
