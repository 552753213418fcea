"""The sequences of the evaluation set, each a short script of what the
camera and the pages do. Each kind stresses one thing a capture rule must
get right; the scripts vary poses, documents and timing so that no two
sequences share their numbers."""

import numpy as np

from pages import PageStyle
from scenes import Pose, Script

VGA, HD = (640, 480), (1280, 720)
RAMP = [3.2, 2.4, 1.7, 1.2, 0.85, 0.6]
RAMP_SHORT = [2.0, 1.3, 0.8]


def style(size, kind="text", small=False, font="sans", columns=1):
    if size == VGA:
        points = 6 if small else 9
    else:
        points = 9 if small else 14
    return PageStyle(font=font, size=points, kind=kind, columns=columns)


def pages_of(size, page_list):
    """Page ids A, B, ... for (source, page number[, kind[, small]]) entries."""
    out = {}
    for i, entry in enumerate(page_list):
        key, number = entry[0], entry[1]
        kind = entry[2] if len(entry) > 2 else "text"
        small = entry[3] if len(entry) > 3 else False
        font = "serif" if i % 2 else "sans"
        out[chr(ord("A") + i)] = (key, number, style(size, kind, small, font))
    return out


def _pose(rng, spread=6.0, rot=1.5, tilt=0.0):
    return Pose(x=rng.uniform(-spread, spread), y=rng.uniform(-spread, spread), rot=rng.uniform(-rot, rot),
                scale=1.0, tilt_x=rng.uniform(-tilt, tilt), tilt_y=rng.uniform(-tilt, tilt))


def visits(s, rng, order, hold=8, ramp=RAMP, turn=6, wobble=3.0, settle=8, tilt=0.0, **per_frame):
    """The usual session: the first page focused and held, then each next
    page turned in, focused and held."""
    for i, page in enumerate(order):
        pose = _pose(rng, tilt=tilt)
        if i == 0:
            s.place(page, pose)
        else:
            s.turn(page, turn, direction=1 if i % 2 else -1, wobble=wobble, settle=settle, pose=pose)
        if ramp:
            s.focus(ramp)
        s.hold(hold, **per_frame)
    return s


# Set by builder(): 0 for the set's own sequences, 1 for the fresh copy of
# the full set (other seeds, other pages of the same documents).
_variant = 0


def _seq(name, size, seed, note, page_list):
    seed += 1000 * _variant
    page_list = [(entry[0], entry[1] + 3 * _variant, *entry[2:]) for entry in page_list]
    return Script(name, size, seed, note, pages_of(size, page_list)), np.random.default_rng(seed)


def focus_ramps_vga():
    s, rng = _seq("focus-ramps-vga", VGA, 101, "each page comes into focus over six frames",
                  [("gpl3", 0), ("apache", 1), ("mpl2", 0)])
    return visits(s, rng, "ABC", hold=9)


def af_hunting_hd():
    s, rng = _seq("af-hunting-hd", HD, 102, "autofocus hunts through and past focus before it locks",
                  [("lgpl21", 2), ("gfdl13", 0), ("artistic", 0)])
    hunts = [[3.0, 1.4, 0.6, 1.1, 2.4, 2.9, 1.9, 1.0, 0.6], [2.6, 1.2, 0.7, 1.5, 2.2, 1.2, 0.6], [2.2, 0.8, 1.6, 2.0, 0.9, 0.6]]
    for i, page in enumerate("ABC"):
        if i == 0:
            s.place(page, _pose(rng))
        else:
            s.turn(page, 5, direction=1, pose=_pose(rng))
        s.focus(hunts[i])
        s.hold(9)
    return s


def _shaky(name, size, seed, note, exposure, page_list, amp=(8.0, 5.0)):
    s, rng = _seq(name, size, seed, note, page_list)
    s.place("A", _pose(rng))
    s.focus(RAMP_SHORT).hold(8).shake(10, amp[0], freq=4.5, exposure=exposure).hold(9)
    s.turn("B", 6, pose=_pose(rng))
    s.focus(RAMP_SHORT).hold(7).shake(8, amp[1], freq=6.0, exposure=exposure).hold(9).shake(6, amp[0] * 0.6, freq=3.0, exposure=exposure).hold(8)
    return s


def shake_blur_vga():
    return _shaky("shake-blur-vga", VGA, 103, "hand shakes in ordinary light: the shaken frames smear", 0.6,
                  [("gpl2", 1), ("mpl11", 2)])


def shake_crisp_hd():
    return _shaky("shake-crisp-hd", HD, 104, "hand shakes in bright light: the shaken frames stay crisp but move", 0.04,
                  [("apache", 3), ("gpl3", 5)])


def shake_blur_hd():
    return _shaky("shake-blur-hd", HD, 105, "small shakes of a few pixels with motion blur", 0.5,
                  [("cc0", 0), ("lgpl21", 5)], amp=(4.0, 2.5))


def slow_turns_vga():
    s, rng = _seq("slow-turns-vga", VGA, 106, "pages turned slowly and landing with a long wobble",
                  [("gpl3", 2), ("gpl2", 3), ("apache", 2), ("mpl2", 3)])
    return visits(s, rng, "ABCD", hold=8, ramp=RAMP_SHORT, turn=14, wobble=5.0, settle=12)


def quick_turns_vga():
    s, rng = _seq("quick-turns-vga", VGA, 107, "five pages turned quickly with short holds",
                  [("lgpl21", 0), ("gfdl13", 3), ("mpl11", 0), ("gpl1", 0), ("apache", 4)])
    return visits(s, rng, "ABCDE", hold=7, ramp=[1.2, 0.7], turn=2, wobble=2.0, settle=5)


def quick_turns_hd():
    s, rng = _seq("quick-turns-hd", HD, 108, "four pages turned quickly, focus holds through the turns",
                  [("gpl3", 7), ("mpl2", 5), ("gpl2", 6), ("artistic", 1)])
    return visits(s, rng, "ABCD", hold=7, ramp=None, turn=3, wobble=2.0, settle=4)


def revisit_vga():
    s, rng = _seq("revisit-vga", VGA, 109, "a page is turned back to and held again",
                  [("gpl2", 0), ("apache", 0), ("mpl2", 1)])
    return visits(s, rng, "ABAC", hold=8, ramp=RAMP_SHORT)


def revisits_hd():
    s, rng = _seq("revisits-hd", HD, 110, "three pages forward and two back",
                  [("lgpl21", 7), ("gpl3", 9), ("gfdl13", 5)])
    return visits(s, rng, "ABCBA", hold=7, ramp=RAMP_SHORT, turn=5)


def exposure_drift_vga():
    s, rng = _seq("exposure-drift-vga", VGA, 111, "exposure drifts slowly while each page is held",
                  [("gpl3", 11), ("mpl11", 4)])
    s.place("A", _pose(rng)).focus(RAMP_SHORT)
    s.hold(36, gain=list(np.linspace(1.0, 0.62, 36)), bias=list(np.linspace(0, 6, 36)))
    s.set(gain=0.62, bias=6.0)
    s.turn("B", 6, pose=_pose(rng)).focus(RAMP_SHORT)
    s.hold(30, gain=list(np.linspace(0.62, 1.1, 30)))
    return s


def exposure_steps_hd():
    s, rng = _seq("exposure-steps-hd", HD, 112, "exposure jumps and the camera's control settles it",
                  [("apache", 5), ("gpl2", 9)])

    def stepped(base, jump, n_before, n_after):
        # A jump, then the control brings it back over five frames.
        g = [base] * n_before + [base * jump] + [base * (1 + (jump - 1) * 0.5 ** k) for k in range(1, 6)] + [base] * n_after
        return g

    s.place("A", _pose(rng)).focus(RAMP_SHORT)
    g = stepped(1.0, 1.35, 8, 6) + stepped(1.0, 0.7, 2, 8)
    s.hold(len(g), gain=g)
    s.turn("B", 5, pose=_pose(rng)).focus(RAMP_SHORT)
    g = stepped(1.0, 0.75, 7, 5) + stepped(1.0, 1.25, 3, 6)
    s.hold(len(g), gain=g)
    return s


def moving_shadow_vga():
    s, rng = _seq("moving-shadow-vga", VGA, 113, "a shadow edge sweeps across the held page",
                  [("gpl3", 14), ("artistic", 2)])
    s.place("A", _pose(rng)).focus(RAMP_SHORT).hold(4)
    s.hold(26, shadow=list(np.linspace(1.3, -0.3, 26)))
    s.turn("B", 6, pose=_pose(rng)).focus(RAMP_SHORT).hold(3)
    s.hold(24, shadow=list(np.linspace(-0.3, 0.7, 24)))
    s.set(shadow=0.7).hold(6)
    return s


def _low_light(name, size, seed, page_list):
    s, rng = _seq(name, size, seed, "dim light: low gain, strong noise, a long shutter", page_list)
    s.set(gain=0.45, bias=6.0, noise=7.5, exposure=0.9, tremor=0.3)
    return visits(s, rng, "ABC", hold=7, ramp=RAMP_SHORT)


def low_light_vga():
    return _low_light("low-light-vga", VGA, 114, [("mpl2", 6), ("gpl2", 4), ("lgpl21", 9)])


def low_light_hd():
    return _low_light("low-light-hd", HD, 115, [("gpl3", 17), ("apache", 7), ("gfdl13", 8)])


def blank_pages_vga():
    s, rng = _seq("blank-pages-vga", VGA, 116, "mostly blank pages between text pages",
                  [("gpl2", 7), ("gpl3", 3, "blank"), ("apache", 6, "blank"), ("mpl11", 6)])
    return visits(s, rng, "ABCD", hold=8, ramp=RAMP_SHORT)


def blank_pages_hd():
    s, rng = _seq("blank-pages-hd", HD, 117, "mostly blank pages, one after another",
                  [("cc0", 2, "blank"), ("lgpl21", 11), ("gpl1", 3, "blank")])
    return visits(s, rng, "ABC", hold=7, ramp=RAMP_SHORT)


def small_text_hd():
    s, rng = _seq("small-text-hd", HD, 118, "pages of small print",
                  [("gpl3", 4, "text", True), ("gfdl13", 2, "text", True), ("mpl2", 2, "text", True)])
    return visits(s, rng, "ABC", hold=8, ramp=RAMP)


def small_text_vga():
    s, rng = _seq("small-text-vga", VGA, 119, "pages of small print in two columns",
                  [("gpl2", 2, "text", True), ("apache", 8, "text", True), ("lgpl21", 4, "text", True)])
    for pid, (key, number, st) in list(s.pages.items()):
        s.pages[pid] = (key, number, PageStyle(font=st.font, size=st.size, kind=st.kind, columns=2))
    return visits(s, rng, "ABC", hold=8, ramp=RAMP_SHORT)


def tilt_vga():
    s, rng = _seq("tilt-vga", VGA, 120, "the camera looks at the page at an angle",
                  [("mpl11", 8), ("gpl3", 20), ("artistic", 3)])
    return visits(s, rng, "ABC", hold=8, ramp=RAMP_SHORT, tilt=3.0)


def tilt_hd():
    s, rng = _seq("tilt-hd", HD, 121, "tilted views, the tilt changing between pages",
                  [("gfdl13", 10), ("gpl2", 11), ("apache", 9)])
    return visits(s, rng, "ABC", hold=8, ramp=RAMP_SHORT, tilt=1.8)


def same_layout_vga():
    s, rng = _seq("same-layout-vga", VGA, 122, "consecutive pages of one document in one layout",
                  [("gpl3", 21), ("gpl3", 22), ("gpl3", 23), ("gpl3", 24)])
    for pid, (key, number, st) in list(s.pages.items()):
        s.pages[pid] = (key, number, PageStyle(size=st.size))
    return visits(s, rng, "ABCD", hold=7, ramp=RAMP_SHORT, turn=4)


def same_layout_hd():
    s, rng = _seq("same-layout-hd", HD, 123, "consecutive pages of one document, held the same way",
                  [("gpl2", 12), ("gpl2", 13), ("gpl2", 14)])
    for pid, (key, number, st) in list(s.pages.items()):
        s.pages[pid] = (key, number, PageStyle(size=st.size))
    s.place("A", Pose()).focus(RAMP_SHORT).hold(10)
    s.turn("B", 4).focus(RAMP_SHORT).hold(10)
    s.turn("C", 4).focus(RAMP_SHORT).hold(10)
    return s


def zoom_hd():
    s, rng = _seq("zoom-hd", HD, 124, "the camera moves in on each page and holds",
                  [("lgpl21", 13), ("mpl2", 8), ("gpl3", 26)])
    for i, page in enumerate("ABC"):
        far = Pose(x=rng.uniform(-20, 20), y=rng.uniform(-10, 10), scale=1.45)
        near = _pose(rng)
        near.scale = 0.94
        if i == 0:
            s.place(page, far)
        else:
            s.turn(page, 5, pose=far)
        s.move(12, near, defocus=[1.8, 1.5, 1.2, 1.0, 0.9, 0.8, 0.7, 0.6, 0.6, 0.6, 0.6, 0.6])
        s.hold(10)
    return s


def _tremor(name, size, seed, page_list):
    s, rng = _seq(name, size, seed, "heavy tremor with short calm spells", page_list)
    for i, page in enumerate("ABC"):
        if i == 0:
            s.place(page, _pose(rng))
        else:
            s.turn(page, 5, pose=_pose(rng))
        s.focus(RAMP_SHORT, tremor=1.6)
        s.hold(6, tremor=1.8).hold(5, tremor=0.2).hold(5, tremor=1.5).hold(5, tremor=0.25)
    return s


def heavy_tremor_vga():
    return _tremor("heavy-tremor-vga", VGA, 125, [("gpl2", 15), ("gfdl13", 12), ("mpl11", 10)])


def heavy_tremor_hd():
    return _tremor("heavy-tremor-hd", HD, 126, [("apache", 10), ("gpl3", 28), ("cc0", 4)])


def approach_vga():
    s, rng = _seq("approach-vga", VGA, 127, "the camera comes in from the side, the page partly out of view",
                  [("gpl3", 30), ("lgpl21", 15)])
    s.place("A", Pose(x=260, y=40, scale=1.1))
    s.move(14, _pose(rng), defocus=list(np.linspace(2.0, 0.6, 14)))
    s.hold(10)
    s.move(10, Pose(x=-280, y=-20, scale=1.1))
    s.turn("B", 4)
    s.move(12, _pose(rng), defocus=list(np.linspace(1.8, 0.6, 12)))
    s.hold(10)
    return s


def soft_focus_hd():
    s, rng = _seq("soft-focus-hd", HD, 128, "focus stays a little soft for a while before it locks",
                  [("gfdl13", 14), ("gpl2", 17)])
    s.place("A", _pose(rng)).focus([2.0, 1.4]).hold(14, defocus=1.15).focus([0.9, 0.6]).hold(8)
    s.turn("B", 5, pose=_pose(rng)).hold(12, defocus=1.3).focus([1.0, 0.7, 0.55]).hold(8)
    return s


def figures_vga():
    s, rng = _seq("figures-vga", VGA, 129, "pages with a picture block",
                  [("gpl3", 32, "figure"), ("mpl2", 10, "figure"), ("apache", 11, "figure")])
    return visits(s, rng, "ABC", hold=8, ramp=RAMP_SHORT)


def drift_hd():
    s, rng = _seq("drift-hd", HD, 130, "the camera drifts slowly, at times faster than a pixel a frame",
                  [("gpl3", 34), ("lgpl21", 16)])
    s.place("A", _pose(rng)).focus(RAMP_SHORT)
    p = s.state.pose
    s.move(14, Pose(p.x + 7, p.y + 3, p.rot, p.scale))      # about half a pixel a frame
    s.move(10, Pose(p.x + 22, p.y + 3, p.rot, p.scale))     # about 1.5 pixels a frame
    s.hold(8)
    s.turn("B", 5, pose=_pose(rng)).focus(RAMP_SHORT)
    p = s.state.pose
    s.move(10, Pose(p.x - 18, p.y, p.rot, p.scale)).move(12, Pose(p.x - 22, p.y - 2, p.rot, p.scale)).hold(6)
    return s


def long_hold_vga():
    s, rng = _seq("long-hold-vga", VGA, 131, "one page held a long time, with small shakes between holds",
                  [("gpl2", 19)])
    s.place("A", _pose(rng)).focus(RAMP).hold(12)
    for k in range(3):
        s.shake(6, 4.0 + k, freq=5.0, exposure=0.3).hold(10)
    return s


def man_pages_vga():
    s, rng = _seq("man-pages-vga", VGA, 132, "manual pages, sparse lines in a fixed-width font",
                  [("ls", 0), ("tar", 1), ("ls", 2)])
    for pid, (key, number, st) in list(s.pages.items()):
        s.pages[pid] = (key, number, PageStyle(font="mono", size=st.size))
    return visits(s, rng, "ABC", hold=8, ramp=RAMP_SHORT)


def session_hd():
    s, rng = _seq("session-hd", HD, 133, "a longer session: shakes, an exposure step, a revisit, a quick turn",
                  [("gpl3", 36), ("apache", 12), ("mpl2", 12), ("gpl2", 21)])
    s.place("A", _pose(rng)).focus(RAMP).hold(8).shake(6, 5.0, exposure=0.4).hold(8)
    s.turn("B", 6, pose=_pose(rng)).focus(RAMP_SHORT).hold(5).hold(8, gain=[1.3, 1.15, 1.07, 1.03, 1.0, 1.0, 1.0, 1.0])
    s.turn("C", 2, wobble=2.0, settle=4, pose=_pose(rng)).hold(9)
    s.turn("B", 6, direction=-1, pose=_pose(rng)).focus(RAMP_SHORT).hold(8)
    s.turn("D", 6, pose=_pose(rng)).focus(RAMP_SHORT).hold(6).shake(5, 3.0, exposure=0.4).hold(8)
    return s


def roll_shake_vga():
    s, rng = _seq("roll-shake-vga", VGA, 134, "the hand rolls the camera about its centre: the corners move, the middle hardly",
                  [("mpl2", 14), ("gfdl13", 16), ("gpl1", 5)])
    for i, page in enumerate("ABC"):
        if i == 0:
            s.place(page, _pose(rng))
        else:
            s.turn(page, 5, pose=_pose(rng))
        s.focus(RAMP_SHORT).hold(6).shake(8, 0.3, freq=3.5, roll=1.6 - 0.4 * i, exposure=0.4).hold(7)
    return s


def sway_hd():
    s, rng = _seq("sway-hd", HD, 135, "the camera sways toward the page and back: the page grows and shrinks about the middle",
                  [("lgpl21", 18), ("apache", 14)])
    for i, page in enumerate("AB"):
        if i == 0:
            s.place(page, _pose(rng))
        else:
            s.turn(page, 5, pose=_pose(rng))
        s.focus(RAMP_SHORT).hold(7).shake(10, 0.3, freq=2.5, roll=0.1, sway=0.012, exposure=0.3).hold(8)
        s.shake(6, 0.2, freq=4.0, roll=0.0, sway=0.006, exposure=0.3).hold(7)
    return s


def smoke_vga():
    s, rng = _seq("smoke-vga", VGA, 901, "a short check: two pages with a focus ramp and a shake",
                  [("gpl3", 0), ("apache", 0)])
    s.place("A", _pose(rng)).focus(RAMP_SHORT).hold(5).shake(4, 6.0, exposure=0.5).hold(4)
    s.turn("B", 3, pose=_pose(rng)).hold(5)
    return s


def smoke_hd():
    s, rng = _seq("smoke-hd", HD, 902, "a short check: a page, a blank page and a revisit",
                  [("mpl2", 0), ("gpl2", 0, "blank")])
    s.place("A", _pose(rng)).focus([1.2, 0.6]).hold(4)
    s.turn("B", 2, settle=3, pose=_pose(rng)).hold(4)
    s.turn("A", 2, settle=3, pose=_pose(rng)).hold(3)
    return s


SET = [focus_ramps_vga, af_hunting_hd, shake_blur_vga, shake_crisp_hd, shake_blur_hd, slow_turns_vga,
       quick_turns_vga, quick_turns_hd, revisit_vga, revisits_hd, exposure_drift_vga, exposure_steps_hd,
       moving_shadow_vga, low_light_vga, low_light_hd, blank_pages_vga, blank_pages_hd, small_text_hd,
       small_text_vga, tilt_vga, tilt_hd, same_layout_vga, same_layout_hd, zoom_hd, heavy_tremor_vga,
       heavy_tremor_hd, approach_vga, soft_focus_hd, figures_vga, drift_hd, long_hold_vga, man_pages_vga, session_hd,
       roll_shake_vga, sway_hd]
SMOKE = [smoke_vga, smoke_hd]
# "fresh": the full set's kinds again with other seeds and pages, to check
# that a rule tuned on the full set holds on sequences it was not tuned on.
SETS = {"full": SET, "smoke": SMOKE, "fresh": SET}
VARIANTS = {"fresh": 1}


def _name(f):
    return f.__name__.replace("_", "-")


def names(set_name):
    return [_name(f) for f in SETS[set_name]]


def builder(set_name, name):
    script = {_name(f): f for f in SETS[set_name]}[name]

    def build():
        global _variant
        _variant = VARIANTS.get(set_name, 0)
        try:
            return script()
        finally:
            _variant = 0
    return build
