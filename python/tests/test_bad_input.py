"""Bad arguments raise TypeError or ValueError naming the problem, and write
nothing into the caller's arrays."""
import numpy as np
import pytest

import folvex

G = np.zeros((40, 60), np.uint8)          # a grey image
F = np.zeros((60, 60), np.uint8)          # an NV21 frame of 60 x 40
ARGB = np.zeros((40, 60), np.uint32)


def out_u8(shape):
    return np.full(shape, 7, np.uint8)


def transposed_out(shape):
    return np.full(shape[::-1], 7, np.uint8).T


def read_only(shape, dtype=np.uint8):
    a = np.full(shape, 7, dtype)
    a.flags.writeable = False
    return a


# (name, call, exception, words the message contains, the out array the call must leave alone)
CASES = [
    ("float luma", lambda o: folvex.blur(G.astype(np.float32)), TypeError, "luma: expected dtype uint8, got float32", None),
    ("signed luma", lambda o: folvex.statistics(G.astype(np.int8)), TypeError, "expected dtype uint8", None),
    ("list luma", lambda o: folvex.is_blurred([[1, 2], [3, 4]]), TypeError, "expected dtype uint8, got int64", None),
    ("None luma", lambda o: folvex.signature(None), TypeError, "got None", None),
    ("object luma", lambda o: folvex.signature(object()), TypeError, "luma", None),
    ("1-D luma", lambda o: folvex.bucket_distribution(G.reshape(-1)), ValueError, "expected a 2-D array, got 1-D", None),
    ("3-D luma", lambda o: folvex.blur(G[..., None]), ValueError, "expected a 2-D array, got 3-D", None),
    ("empty luma", lambda o: folvex.blur(G[:0]), ValueError, "empty array of shape (0, 60)", None),
    ("blur without luma", lambda o: folvex.blur(), TypeError, "blur(): incompatible function arguments", None),
    ("is_blurred of two", lambda o: folvex.is_blurred(G, G), TypeError, "is_blurred(): incompatible function arguments", None),
    ("blur of an unknown keyword", lambda o: folvex.blur(image=G), TypeError, "blur(): incompatible function arguments", None),
    ("factor 0", lambda o: folvex.downsample(G, 0, out=o), ValueError, "factor: must be at least 1", out_u8((40, 60))),
    ("downsample out shape", lambda o: folvex.downsample(G, 2, out=o), ValueError,
     "out: shape (20, 31) does not match the result's (20, 30)", out_u8((20, 31))),
    ("downsample out dtype", lambda o: folvex.downsample(G, 2, out=o), TypeError, "out: expected dtype uint8",
     np.full((20, 30), 7, np.uint16)),
    ("out read-only", lambda o: folvex.edge_bitmap(G, out=o), ValueError, "out: array is read-only", read_only((40, 60))),
    ("out transposed", lambda o: folvex.edge_bitmap(G, out=o), ValueError, "out: pixels of a row must be contiguous",
     transposed_out((40, 60))),
    ("edge out overlaps input", lambda o: folvex.edge_bitmap(o[:, :60], out=o[:, 2:62]), folvex.FolvexError,
     "output overlaps an input", np.full((40, 64), 7, np.uint8)),
    ("odd NV21 width", lambda o: folvex.nv21_to_argb8888(np.zeros((60, 61), np.uint8), out=o), ValueError,
     "NV21 needs an even width and height, got 61 x 40", np.full((40, 61), 7, np.uint32)),
    ("NV21 rows not H * 3 / 2", lambda o: folvex.nv21_to_rgb565(np.zeros((61, 60), np.uint8)), ValueError,
     "61 is not a multiple of 3", None),
    ("odd NV21 height", lambda o: folvex.mirror((np.zeros((41, 60), np.uint8), G[:20]), out=o), ValueError, "got 60 x 41", out_u8((60, 60))),
    ("VU plane of the wrong size", lambda o: folvex.mirror((G, np.zeros((21, 60), np.uint8))), ValueError,
     "the VU plane is (21, 60)", None),
    ("three planes", lambda o: folvex.mirror((G, G, G)), ValueError, "expected a (luma, vu) pair, got 3 items", None),
    ("ARGB out shape", lambda o: folvex.nv21_to_argb8888(F, out=o), ValueError, "out: expected 4 bytes per pixel",
     np.full((40, 60, 3), 7, np.uint8)),
    ("ARGB out misaligned", lambda o: folvex.nv21_to_argb8888(F, out=o[:, 1:241].view(np.uint32)), ValueError,
     "4-byte aligned", np.full((40, 244), 7, np.uint8)),
    ("half out of full size", lambda o: folvex.nv21_to_argb8888(F, half=True, out=o), ValueError,
     "does not match the result's (20, 30)", np.full((40, 60), 7, np.uint32)),
    ("RGB565 as bytes", lambda o: folvex.rgb565_to_nv21(np.zeros((40, 60, 2), np.uint8), out=o), TypeError,
     "expected dtype uint16", out_u8((60, 60))),
    ("big-endian RGB565", lambda o: folvex.rgb565_to_nv21(np.zeros((40, 60), ">u2"), out=o), TypeError,
     "expected dtype uint16", out_u8((60, 60))),
    ("ARGB as int32", lambda o: folvex.argb8888_to_nv21(ARGB.astype(np.int32), out=o), TypeError,
     "expected dtype uint32", out_u8((60, 60))),
    ("odd ARGB", lambda o: folvex.argb8888_to_nv21(ARGB[:39], out=o), ValueError, "got 60 x 39", out_u8((58, 60))),
    ("NV21 out pair of wrong shapes", lambda o: folvex.argb8888_to_nv21(ARGB, out=(o, np.zeros((10, 60), np.uint8))),
     ValueError, "out[1]: shape (10, 60) does not match the result's (20, 60)", out_u8((40, 60))),
    ("rotation 45", lambda o: folvex.rotate(F, 45, out=o), ValueError, "rotation must be 0, 90 or 180, got 45", out_u8((60, 60))),
    ("rotate out of the unturned size", lambda o: folvex.rotate(F, 90, out=o), ValueError,
     "does not match the result's (90, 40)", out_u8((60, 60))),
    ("rotate into itself", lambda o: folvex.rotate(o, 180, out=o), folvex.FolvexError, "output overlaps an input",
     out_u8((60, 60))),
    ("signature out dtype", lambda o: folvex.signature(G, out=o), TypeError, "out: expected dtype int32",
     np.full(33, 7, np.int64)),
    ("signature out length", lambda o: folvex.bucket_distribution(G, out=o), ValueError,
     "out: shape (15,) does not match the result's (16,)", np.full(15, 7, np.int32)),
    ("signature of floats", lambda o: folvex.signature_distance([1.0, 2.0], [1, 2]), TypeError, "a: expected integers", None),
    ("signatures of two lengths", lambda o: folvex.signature_distance([1, 2], [1, 2, 3]), ValueError,
     "signatures of different lengths: 2 and 3", None),
    ("signature past int32", lambda o: folvex.signature_distance([1, 2], [1, 2**31]), ValueError,
     "b: values past the int32 range", None),
    ("empty signature", lambda o: folvex.signature_distance(np.array([], np.int32), []), ValueError, "a: empty", None),
    ("negative threshold", lambda o: folvex.CaptureDecider(threshold=-1), folvex.FolvexError, "capture setting out of range", None),
    ("unknown rule", lambda o: folvex.CaptureDecider(rule=99), folvex.FolvexError, "capture setting out of range", None),
    ("decider on floats", lambda o: folvex.CaptureDecider().next(G.astype(float)), TypeError, "expected dtype uint8", None),
    ("shape past int32", lambda o: folvex.blur(np.lib.stride_tricks.as_strided(G, (2**31, 1), (0, 1))), ValueError,
     "more than 2^31 - 1 pixels", None),
    ("pixels past int32, not copied", lambda o: folvex.statistics(np.lib.stride_tricks.as_strided(G, (2**16, 2**15 + 1), (0, 0))),
     ValueError, "(65536, 32769) has more than 2^31 - 1 pixels", None),
]


@pytest.mark.parametrize("name,call,error,words,out", CASES, ids=[c[0] for c in CASES])
def test_bad_input(name, call, error, words, out):
    before = None if out is None else out.copy()
    with pytest.raises(error) as raised:
        call(out)
    assert words in str(raised.value)
    if out is not None:
        np.testing.assert_array_equal(out, before)


def test_library_errors_carry_their_status():
    with pytest.raises(folvex.FolvexError) as raised:
        folvex.CaptureDecider(steady_frames=-3)
    assert isinstance(raised.value, ValueError)
    assert raised.value.status == 12  # FOLVEX_ERROR_BAD_SETTING


def test_a_refused_frame_leaves_the_sequence_as_it_was(sample_files):
    first, second = (folvex.read_luma(p) for p in sample_files[2:4])
    decider, reference = folvex.CaptureDecider(), folvex.CaptureDecider()
    decider.next(first)
    reference.next(first)
    with pytest.raises(TypeError):
        decider.next(second.astype(np.int16))
    assert repr(decider.next(second)) == repr(reference.next(second))
