"""The folvex image library for numpy.

Grey images are 2-D ``uint8`` arrays of any row stride: slices and views are
read in place as long as the pixels of a row are contiguous; other layouts
(a column step, a transposed view, negative strides) are copied once into a
dense array first. NV21 frames are one ``(H * 3 // 2, W)`` ``uint8`` array or
a ``(luma, vu)`` pair of a ``(H, W)`` and a ``(H // 2, W)`` plane, each with
its own stride. ARGB8888 images are ``(H, W)`` ``uint32`` (alpha in bits
31-24, then red, green, blue) or ``(H, W, 4)`` ``uint8`` (the same words'
bytes in memory order: blue, green, red, alpha); RGB565 images are ``(H, W)``
``uint16``.

Results are new arrays, or go into an ``out=`` array the caller gives, which
must have the result's shape and dtype and a layout written in place. A bad
argument raises ``TypeError`` (a wrong type or dtype) or ``ValueError`` (a
wrong shape, size, stride or ``out=``; :class:`FolvexError`, a
``ValueError``, when the library itself refuses, with its status code) and
writes nothing.

Every call releases the GIL while the library works, and each calling thread
has a workspace of its own, so threads run at once without waiting on each
other.
"""
from collections import namedtuple as _namedtuple

from . import _native
from ._native import Blur, CaptureStep, FolvexError

__version__ = _native.version()

__all__ = [
    "Blur", "CaptureDecider", "CaptureStep", "CpuFeatures", "FolvexError", "Statistics", "analyze",
    "argb8888_to_nv21", "blur", "bucket_distribution", "cpu_features", "downsample", "edge_bitmap",
    "is_blurred", "mirror", "nv21_to_argb8888", "nv21_to_rgb565", "read_luma", "rgb565_to_nv21", "rotate",
    "signature", "signature_distance", "statistics",
]

Statistics = _namedtuple("Statistics", [
    "intensity_minimum", "intensity_mean", "intensity_maximum", "intensity_deviation",
    "gradient_minimum", "gradient_mean", "gradient_maximum", "gradient_deviation",
])
Statistics.__doc__ = """The eight statistics of a grey image: minimum, mean, maximum and
population standard deviation of the pixels, then of the gradient
|left - p| + |up - p| of every pixel outside row 0 and column 0."""

CpuFeatures = _namedtuple("CpuFeatures", ["family", "features", "names", "count"])
CpuFeatures.__doc__ = """The library's CPU query: the family (0 other, 1 ARM), the feature word,
the names of its set bits, and the number of CPUs."""

RULE_DEFAULT = _native.RULE_DEFAULT
RULE_SIGNATURE = _native.RULE_SIGNATURE


# The two calls a capture loop makes per frame go straight to the extension
# (their docstrings are there): no Python frame in between.
is_blurred = _native.is_blurred
blur = _native.blur


def statistics(luma):
    """The eight :class:`Statistics` of a grey image (single-precision values
    as the library computes them; NaN gradient mean and deviation for an image
    of one row or column)."""
    return Statistics(*_native.statistics(luma))


def bucket_distribution(luma, out=None):
    """The 16-bucket brightness distribution of the central crop (a side of 480
    pixels or more cut to its central 480): ``int32`` array, entry k counting
    the pixels of value 16k to 16k + 15. ``out``: a contiguous ``int32`` array
    of 16."""
    return _native.bucket_distribution(luma, out)


def signature(luma, out=None):
    """The 33-entry scene signature of the grey image's central crop
    (``int32``): entries 0-15 count the interior pixels of each brightness
    level that are not flat, 16-31 the flat ones, 32 the interior pixels.
    ``out``: a contiguous ``int32`` array of 33."""
    return _native.signature(luma, out)


def signature_distance(a, b):
    """The distance in percent between two signatures of the same crop size:
    ``50 * sum(|a - b|) // a[-1]`` (0 when ``a[-1]`` is 0). Any integer
    sequences of the same length whose values fit int32."""
    return _native.signature_distance(a, b)


def downsample(luma, factor, out=None):
    """Averages each factor x factor block into one pixel (truncating; partial
    blocks at the right and bottom average the pixels they have). The result
    is ``ceil(H / factor) x ceil(W / factor)``; ``out`` may be the input
    itself."""
    return _native.downsample(luma, factor, out)


def edge_bitmap(luma, out=None):
    """The normalised edge bitmap: each interior pixel gets the larger of its
    two 3 x 3 Sobel responses, divided by 4 and stretched so the largest is
    255. The library leaves the one-pixel border alone: it is 0 in a new
    result and untouched in ``out`` (which may be the input itself)."""
    return _native.edge_bitmap(luma, out)


def nv21_to_argb8888(frame, half=False, out=None):
    """NV21 to ARGB8888 (alpha 255), full size, or with ``half=True`` half size
    (each 2 x 2 block's mean luma with its chroma). A new ``(H, W)`` ``uint32``
    array, or into ``out``: ``(H, W)`` ``uint32`` or ``(H, W, 4)`` ``uint8``."""
    return _native.nv21_to_argb8888(frame, half, out)


def nv21_to_rgb565(frame, out=None):
    """NV21 to RGB565: a new ``(H, W)`` ``uint16`` array, or into ``out``."""
    return _native.nv21_to_rgb565(frame, out)


def argb8888_to_nv21(argb, out=None):
    """ARGB8888 (alpha ignored) of even sizes to NV21: a new ``(H * 3 // 2, W)``
    array, or into ``out``, one such array or a ``(luma, vu)`` pair."""
    return _native.argb8888_to_nv21(argb, out)


def rgb565_to_nv21(rgb565, out=None):
    """RGB565 (``(H, W)`` ``uint16``) of even sizes to NV21, as
    :func:`argb8888_to_nv21`."""
    return _native.rgb565_to_nv21(rgb565, out)


def mirror(frame, out=None):
    """The NV21 frame mirrored left to right (chroma in whole V, U pairs): a
    new frame, or into ``out``; ``out=frame`` mirrors in place."""
    return _native.mirror(frame, out)


def rotate(frame, degrees, out=None):
    """The NV21 frame turned clockwise by 0, 90 or 180 degrees: a new frame
    (``(W * 3 // 2, H)`` for 90), or into ``out``, which must not overlap the
    input."""
    return _native.rotate(frame, degrees, out)


def cpu_features():
    """The library's :class:`CpuFeatures` of this processor."""
    family, features, count = _native.cpu()
    names = tuple(name for name, bit in _native.CPU_FEATURE_BITS.items() if features & bit)
    return CpuFeatures(family, features, names, count)


class CaptureDecider(_native.CaptureDecider):
    """The scanner's capture decision over a sequence of frames, as the tool's
    ``scan`` makes it: ``rule`` ``RULE_DEFAULT`` (the library's default rule,
    the tool's default) or ``RULE_SIGNATURE`` (a frame sharp and within
    ``threshold`` signature distance of its predecessor for ``steady_frames``
    frames in a row, each page taken once); None for ``threshold`` and
    ``steady_frames`` takes the library's defaults.

    ``next(luma)`` takes the next frame's grey plane (an NV21 frame's first H
    rows) and returns a :class:`CaptureStep`: ``.decision`` (named as the
    tool's ``scan --json`` names it: "capture", "blurred", "moving",
    "same page", ...), ``.captured``, ``.distance`` to the previous frame
    (None for the first frame and after a change of size), ``.steady`` (frames
    in a row within the threshold), ``.page_distance`` (to the last capture,
    or None), ``.blurred``, ``.sharp_share`` and ``.blur``. Calls on one
    decider from several threads take turns. ``reset()`` starts a new
    sequence.
    """

    def __init__(self, threshold=None, steady_frames=None, rule=RULE_DEFAULT):
        super().__init__(threshold, steady_frames, rule)


def read_luma(path):
    """Reads a PNG, JPEG, PGM or PPM file to the luma bytes the folvex tool
    reads from it: a new ``(H, W)`` ``uint8`` array. Raises ``OSError`` for a
    file that cannot be read and ``ValueError`` for one that is not a whole
    image of a known kind."""
    from ._imageio import read_luma as read
    return read(path)


def analyze(paths, client=None, progress=None, threshold=None, steady_frames=None):
    """One row per image file under ``paths`` (files or folders): a
    ``pandas.DataFrame`` of path, width, height, blurred, sharp share, the
    eight statistics, the signature distance to the previous file of its
    folder (in sorted order) and the capture decision of the folder's
    sequence, plus an ``error`` column (empty for files read). ``client``: a
    ``dask.distributed.Client`` to spread the work over; None works in this
    process. ``progress``: show a bar of files done (default: when standard
    error is a terminal). ``threshold``, ``steady_frames``: the capture
    decision's settings (as :class:`CaptureDecider`)."""
    from ._archive import analyze as run
    return run(paths, client=client, progress=progress, threshold=threshold, steady_frames=steady_frames)
