"""The script of a sequence, frame by frame, and its ground truth.

A sequence is a camera over a desk with a stack of pages. Each frame has a
camera pose (where the frame's centre looks, rotation, scale, tilt), the
page on top and the one beneath, an incoming page while a page is turned,
the page's own wobble after it lands, focus (a Gaussian blur), exposure
(gain and offset), sensor noise, the share of the frame time the shutter is
open (motion smears over it) and an optional shadow edge across the frame.

The truth is computed from the same numbers the renderer uses:
- shift: how far the page moved in the frame since the previous frame (the
  largest move of its corners and centre, in pixels);
- smear: how far it moved while the shutter was open (shift times the open
  share);
- focus: blurred (blur sigma of 1.6 px or more, or 3 px or more of smear),
  soft (sigma over 0.9 px or smear over 1.5 px), else sharp;
- still: shift of at most 1 px (never on the first frame: nothing to compare);
- settled: a page is on top, fully in view, no page is being turned and its
  wobble after landing has died down to under half a pixel;
- acceptable: sharp, still and settled."""

import math
from dataclasses import dataclass, field, replace

import numpy as np

FPS = 30
STILL_PX = 1.0
SHARP_SIGMA, BLURRED_SIGMA = 0.9, 1.6
SOFT_SMEAR, BLURRED_SMEAR = 1.5, 3.0
SETTLED_WOBBLE = 0.5
BASE_DEFOCUS = 0.55    # a focused camera's own blur
PAGE_HEIGHT = 0.86     # of the frame height, at scale 1


@dataclass
class Pose:
    x: float = 0.0      # scene point at the frame's centre, in frame pixels at scale 1
    y: float = 0.0
    rot: float = 0.0    # degrees
    scale: float = 1.0  # scene pixels per frame pixel (above 1: further away)
    tilt_x: float = 0.0  # perspective, in units of 1e-4 per pixel
    tilt_y: float = 0.0

    def lerp(self, other, t):
        return Pose(*(a + (b - a) * t for a, b in zip(self.astuple(), other.astuple())))

    def astuple(self):
        return (self.x, self.y, self.rot, self.scale, self.tilt_x, self.tilt_y)


@dataclass
class Frame:
    page: object = None          # the page the frame shows, None while a page is turned
    visit: object = None
    top: object = None           # page ids drawn: beneath, on top, sliding in
    under: object = None
    incoming: object = None      # (page id, progress 0..1, direction +1 from the right, -1 from the left)
    wobble: tuple = (0.0, 0.0)   # the top page's own offset in scene pixels
    settling: bool = False       # the top page is still moving after it landed
    pose: Pose = field(default_factory=Pose)
    jitter: tuple = (0.0, 0.0, 0.0, 0.0)  # shake added to the pose: x, y, rotation, share of the scale
    tremor: float = 0.2          # amplitude of the hand's tremor in pixels
    defocus: float = BASE_DEFOCUS
    gain: float = 1.0
    bias: float = 0.0
    noise: float = 2.0
    exposure: float = 0.25       # share of the frame time the shutter is open
    shadow: object = None        # position of a shadow edge across the frame (0 left edge, 1 right edge)


class Script:
    """Builds a sequence frame by frame. Segment methods append frames; keyword
    arguments set frame fields, as one value or a list of one per frame."""

    def __init__(self, name, size, seed, note, pages):
        self.name, self.size, self.seed, self.note = name, size, seed, note
        self.pages = pages       # page id -> (source key, page number, PageStyle)
        self.frames = []
        self.state = Frame()
        self.visits = 0

    def _append(self, n, per_frame):
        for i in range(n):
            f = replace(self.state)
            for key, value in per_frame.items():
                setattr(f, key, value[i] if isinstance(value, list) else value)
            self.frames.append(f)
        return self

    def set(self, **fields):
        """Changes the state that following frames start from."""
        for key, value in fields.items():
            setattr(self.state, key, value)
        return self

    def place(self, page, pose=None):
        """The first page, already on the desk."""
        self.state.top = self.state.page = page
        self.state.visit = self.visits
        self.visits += 1
        if pose is not None:
            self.state.pose = pose
        return self

    def hold(self, n, **per_frame):
        self._append(n, per_frame)
        return self

    def focus(self, sigmas, **per_frame):
        """Frames whose focus runs through the given blur sigmas."""
        return self.hold(len(sigmas), defocus=list(sigmas), **per_frame)

    def move(self, n, pose, **per_frame):
        """The camera moves smoothly to a new pose over n frames."""
        start = self.state.pose
        poses = [start.lerp(pose, _smooth((i + 1) / n)) for i in range(n)]
        self.hold(n, pose=poses, **per_frame)
        self.state.pose = pose
        return self

    def shake(self, n, amplitude, freq=5.0, exposure=None, roll=None, sway=0.0, **per_frame):
        """A shake of the hand: n frames of oscillation in a random direction
        under a smooth envelope, with a little rotation (`roll` degrees at
        the peak; by default 0.08 degrees a pixel) and a change of distance
        (`sway`, a share of the scale)."""
        rng = np.random.default_rng(len(self.frames) + self.seed)
        angle = rng.uniform(0, math.pi)
        phase = rng.uniform(0, 2 * math.pi)
        roll = 0.08 * amplitude if roll is None else roll
        jit = []
        for i in range(n):
            env = math.sin(math.pi * (i + 0.5) / n)
            wave = env * math.sin(2 * math.pi * freq * i / FPS + phase)
            a = amplitude * wave
            jit.append((a * math.cos(angle), a * math.sin(angle), roll * wave, sway * wave))
        if exposure is not None:
            per_frame["exposure"] = exposure
        return self._append(n, dict(per_frame, jitter=jit))

    def turn(self, page, n, direction=1, wobble=3.0, settle=8, pose=None, **per_frame):
        """The next page slides in over n frames and lands with a wobble that
        dies away over `settle` frames; the camera may drift to a new pose."""
        old = self.state.top
        start = self.state.pose
        for i in range(n):
            progress = _smooth((i + 1) / (n + 1))
            f = replace(self.state, page=None, visit=None, incoming=(page, progress, direction))
            if pose is not None:
                f.pose = start.lerp(pose, progress)
            for key, value in per_frame.items():
                setattr(f, key, value[i] if isinstance(value, list) else value)
            self.frames.append(f)
        if pose is not None:
            self.state.pose = pose
        self.state.under, self.state.top, self.state.page = old, page, page
        self.state.visit = self.visits
        self.visits += 1
        self.state.incoming = None
        # The landed page overshoots along its travel and springs back.
        for k in range(settle):
            env = wobble * math.exp(-k / (settle / 3.0))
            d = env * math.cos(math.pi * k / 2.2)
            f = replace(self.state, wobble=(-direction * d, 0.25 * d), settling=env >= SETTLED_WOBBLE)
            self.frames.append(f)
        return self


def _smooth(t):
    return t * t * (3 - 2 * t)


def tremor_track(n, seed):
    """A unit hand tremor, x and y: a few sinusoids between 1.5 and 9 Hz."""
    rng = np.random.default_rng([seed, 7])
    t = np.arange(n) / FPS
    out = np.zeros((n, 2))
    for axis in range(2):
        for _ in range(4):
            freq = rng.uniform(1.5, 9.0)
            out[:, axis] += np.sin(2 * math.pi * freq * t + rng.uniform(0, 2 * math.pi))
    return out / 2.0


def camera_poses(script):
    """Each frame's effective pose: the scripted pose with shake and tremor."""
    track = tremor_track(len(script.frames), script.seed)
    poses = []
    for f, (tx, ty) in zip(script.frames, track):
        p = f.pose
        poses.append(Pose(p.x + f.jitter[0] + f.tremor * tx, p.y + f.jitter[1] + f.tremor * ty,
                          p.rot + f.jitter[2], p.scale * (1.0 + f.jitter[3]), p.tilt_x, p.tilt_y))
    return poses


def frame_to_scene(pose, size):
    """The 3x3 matrix taking frame pixels to scene pixels (page centre at 0)."""
    w, h = size
    centre = np.array([[1, 0, -w / 2], [0, 1, -h / 2], [0, 0, 1]], float)
    persp = np.array([[1, 0, 0], [0, 1, 0], [pose.tilt_x * 1e-4, pose.tilt_y * 1e-4, 1]], float)
    s = pose.scale
    r = math.radians(pose.rot)
    rot = np.array([[s * math.cos(r), -s * math.sin(r), 0], [s * math.sin(r), s * math.cos(r), 0], [0, 0, 1]])
    move = np.array([[1, 0, pose.x], [0, 1, pose.y], [0, 0, 1]], float)
    return move @ rot @ persp @ centre


def page_size(size):
    h = round(size[1] * PAGE_HEIGHT)
    return round(h / 1.414), h


def _apply(m, pts):
    q = np.c_[pts, np.ones(len(pts))] @ m.T
    return q[:, :2] / q[:, 2:3]


def page_points(size, wobble):
    pw, ph = page_size(size)
    pts = np.array([[-pw / 2, -ph / 2], [pw / 2, -ph / 2], [pw / 2, ph / 2], [-pw / 2, ph / 2], [0, 0]], float)
    return pts + np.array(wobble)


def truth(script):
    """Per-frame ground truth (see the module's description)."""
    size = script.size
    poses = camera_poses(script)
    seen = set()
    rows = []
    prev_pts = None
    for i, (f, pose) in enumerate(zip(script.frames, poses)):
        inv = np.linalg.inv(frame_to_scene(pose, size))
        pts = _apply(inv, page_points(size, f.wobble))
        shift = float(np.max(np.hypot(*(pts - prev_pts).T))) if prev_pts is not None else None
        prev_pts = pts
        smear = f.exposure * shift if shift is not None else 0.0
        if f.defocus >= BLURRED_SIGMA or smear >= BLURRED_SMEAR:
            focus = "blurred"
        elif f.defocus > SHARP_SIGMA or smear > SOFT_SMEAR:
            focus = "soft"
        else:
            focus = "sharp"
        w, h = size
        corners = pts[:4]
        in_view = bool(np.all(corners[:, 0] >= 1) and np.all(corners[:, 0] <= w - 1) and
                       np.all(corners[:, 1] >= 1) and np.all(corners[:, 1] <= h - 1))
        still = shift is not None and shift <= STILL_PX
        settled = f.page is not None and f.incoming is None and not f.settling and in_view
        revisit = None
        if f.visit is not None:
            key = (f.page, f.visit)
            revisit = any(p == f.page and v != f.visit for p, v in seen)
            seen.add(key)
        rows.append({
            "index": i, "page": f.page, "visit": f.visit, "revisit": revisit,
            "focus": focus, "defocus": round(f.defocus, 3), "smear": round(smear, 3),
            "shift": None if shift is None else round(shift, 3),
            "still": still, "settled": settled, "inView": in_view,
            "acceptable": focus == "sharp" and still and settled,
        })
    return rows
