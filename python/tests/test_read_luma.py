"""read_luma gives the tool's luma bytes for every kind of image file, and
refuses the files the tool refuses."""
import subprocess

import numpy as np
import pytest

import folvex

import imagefiles

H, W = 47, 61  # odd sides: colour luma goes through the padded conversion


def _palette(rng, entries):
    return rng.integers(0, 256, (entries, 3))


def _files(rng):
    """name -> file bytes, one of each kind."""
    files = {}
    for depth in (1, 2, 4, 8, 16):
        files[f"grey{depth}.png"] = imagefiles.png(imagefiles.page(rng, H, W, 1, (1 << depth) - 1), depth, 0)
    files["grey8-interlaced.png"] = imagefiles.png(imagefiles.page(rng, H, W, 1, 255), 8, 0, interlace=True)
    files["grey16-interlaced.png"] = imagefiles.png(imagefiles.page(rng, H, W, 1, 65535), 16, 0, interlace=True)
    for depth in (8, 16):
        m = (1 << depth) - 1
        files[f"grey-alpha{depth}.png"] = imagefiles.png(imagefiles.page(rng, H, W, 2, m), depth, 4)
        files[f"rgb{depth}.png"] = imagefiles.png(imagefiles.page(rng, H, W, 3, m), depth, 2)
        files[f"rgba{depth}.png"] = imagefiles.png(imagefiles.page(rng, H, W, 4, m), depth, 6)
    files["rgb16-interlaced.png"] = imagefiles.png(imagefiles.page(rng, H, W, 3, 65535), 16, 2, interlace=True)
    files["rgba16-interlaced.png"] = imagefiles.png(imagefiles.page(rng, H, W, 4, 65535), 16, 6, interlace=True)
    for depth in (1, 2, 4, 8):
        entries = min(1 << depth, 200)
        indices = rng.integers(0, entries, (H, W, 1))
        files[f"palette{depth}.png"] = imagefiles.png(indices, depth, 3, palette=_palette(rng, entries))
    # Chunks the rule ignores: gamma, significant bits, transparency, sRGB.
    files["rgb8-chunks.png"] = imagefiles.png(
        imagefiles.page(rng, H, W, 3, 255), 8, 2,
        chunks=[(b"gAMA", (45455).to_bytes(4, "big")), (b"sBIT", b"\x05\x06\x05"), (b"sRGB", b"\x00"),
                (b"tRNS", b"\x00\x10\x00\x20\x00\x30")])
    grey = imagefiles.page(rng, H, W, 1, 255)[..., 0]
    rgb = imagefiles.page(rng, H, W, 3, 255)
    files["grey.jpg"] = imagefiles.jpeg(grey)
    for name, subsampling in (("444", 0), ("422", 1), ("420", 2)):
        files[f"colour{name}.jpg"] = imagefiles.jpeg(rgb, subsampling=subsampling)
    files["progressive.jpg"] = imagefiles.jpeg(rgb, progressive=True)
    for maximum in (255, 1000, 65535):
        files[f"grey{maximum}.pgm"] = imagefiles.netpbm(imagefiles.page(rng, H, W, 1, maximum), maximum)
        files[f"colour{maximum}.ppm"] = imagefiles.netpbm(imagefiles.page(rng, H, W, 3, maximum), maximum)
    return files


KINDS = sorted(_files(np.random.default_rng(0)))


@pytest.fixture(scope="module")
def image_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("images")
    for name, data in _files(np.random.default_rng(7)).items():
        (folder / name).write_bytes(data)
    return folder


@pytest.mark.parametrize("name", KINDS)
def test_luma_equals_the_tools(name, image_files, tool, tmp_path):
    path = image_files / name
    luma = folvex.read_luma(path)
    assert luma.dtype == np.uint8 and luma.shape == (H, W) and luma.flags.c_contiguous
    np.testing.assert_array_equal(luma, tool.luma(path, tmp_path))


def test_sample_sequence_luma_equals_the_tools(sample_files, tool, tmp_path):
    for path in sample_files:
        np.testing.assert_array_equal(folvex.read_luma(path), tool.luma(path, tmp_path), err_msg=str(path))


def _bad_files(rng):
    good_png = imagefiles.png(imagefiles.page(rng, H, W, 3, 255), 8, 2)
    good_jpeg = imagefiles.jpeg(imagefiles.page(rng, H, W, 3, 255).astype(np.uint8))
    bad_crc = bytearray(good_png)
    bad_crc[40] ^= 0xFF  # inside the IDAT chunk
    pgm = bytearray(imagefiles.netpbm(np.full((H, W, 1), 1000), 1000))
    pgm[-2:] = (1001).to_bytes(2, "big")
    return {
        "empty.png": b"",
        "text.png": b"hello, not an image\n",
        "truncated.png": good_png[: len(good_png) // 2],
        "bad-checksum.png": bytes(bad_crc),
        "index-past-palette.png": imagefiles.png(np.full((H, W, 1), 5), 8, 3, palette=_palette(rng, 4)),
        "truncated.jpg": good_jpeg[: len(good_jpeg) // 2],
        "above-maximum.pgm": bytes(pgm),
        "truncated.ppm": imagefiles.netpbm(imagefiles.page(rng, H, W, 3, 255), 255)[:-10],
    }


@pytest.mark.parametrize("name", sorted(_bad_files(np.random.default_rng(0))))
def test_refuses_what_the_tool_refuses(name, tmp_path, tool):
    path = tmp_path / name
    path.write_bytes(_bad_files(np.random.default_rng(3))[name])
    with pytest.raises(ValueError, match=name.replace(".", r"\.")):
        folvex.read_luma(path)
    result = subprocess.run([str(tool.path), "stats", str(path)], capture_output=True, text=True)
    assert result.returncode == 1, result.stdout


def test_missing_file_raises_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        folvex.read_luma(tmp_path / "missing.png")
