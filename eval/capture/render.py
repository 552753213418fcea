"""Renders a scripted frame: the desk and the pages warped by the camera,
smeared over the open shutter, defocused, exposed, shadowed and noised, as
8-bit luma."""

import math
from dataclasses import replace

import numpy as np
from PIL import Image, ImageFilter

from pages import render_page
from scenes import frame_to_scene, page_size

MAX_SUBFRAMES = 12


def desk(size, seed):
    """A desk larger than any view of it: smooth mottling and a faint grain,
    darker than paper."""
    w, h = size
    dw, dh = 3 * w, 3 * h
    rng = np.random.default_rng([seed, 1])
    coarse = Image.fromarray((rng.random((12, 18)) * 255).astype(np.uint8)).resize((dw, dh), Image.BICUBIC)
    fine = Image.fromarray((rng.random((dh // 6, dw // 6)) * 255).astype(np.uint8)).resize((dw, dh), Image.BILINEAR)
    d = 70 + 0.16 * np.asarray(coarse, float) + 0.06 * np.asarray(fine, float)
    return Image.fromarray(np.clip(d, 0, 255).astype(np.uint8))


class Renderer:
    def __init__(self, script):
        self.script = script
        self.size = script.size
        self.desk = desk(self.size, script.seed)
        pw, ph = page_size(self.size)
        self.page_images = {}
        for pid, (key, number, style) in script.pages.items():
            self.page_images[pid] = render_page(key, number, style, ph)
        self.mask = Image.new("L", self.page_images[next(iter(self.page_images))].size, 255) if self.page_images else None

    def _warp(self, image, scene_to_image, m):
        a = scene_to_image @ m
        a = a / a[2, 2]
        coeffs = tuple(a.flatten()[:8])
        return image.transform(self.size, Image.PERSPECTIVE, coeffs, Image.BICUBIC, fillcolor=0)

    def _layers(self, f, pose_matrix):
        w, h = self.size
        dw, dh = self.desk.size
        out = self._warp(self.desk, np.array([[1, 0, dw / 2], [0, 1, dh / 2], [0, 0, 1]], float), pose_matrix)
        pw, ph = self.page_images[f.top].size if f.top is not None else (0, 0)
        stack = []
        if f.under is not None:
            stack.append((f.under, (0.0, 0.0)))
        if f.top is not None:
            stack.append((f.top, f.wobble))
        if f.incoming is not None:
            pid, progress, direction = f.incoming
            # It starts just outside the frame's edge.
            travel = (1.0 - progress) * (pw + w) / 2 * direction
            stack.append((pid, (travel, -0.15 * (1.0 - progress) * ph)))
        for pid, (ox, oy) in stack:
            img = self.page_images[pid]
            iw, ih = img.size
            to_page = np.array([[1, 0, iw / 2 - ox], [0, 1, ih / 2 - oy], [0, 0, 1]], float)
            page = self._warp(img, to_page, pose_matrix)
            mask = self._warp(self.mask, to_page, pose_matrix)
            out = Image.composite(page, out, mask)
        return out

    def frame(self, index, poses, smear, rng):
        """Frame `index` of the script as a (height, width) uint8 array;
        `smear` is the truth's smear of the page in pixels."""
        frames = self.script.frames
        f = frames[index]
        pose = poses[index]
        prev = poses[index - 1] if index > 0 else pose
        pf = frames[index - 1] if index > 0 else f
        m_now = frame_to_scene(pose, self.size)
        if f.incoming is not None:
            # A page sliding in smears too.
            before = pf.incoming[1] if pf.incoming is not None and pf.incoming[0] == f.incoming[0] else 0.0
            width = (self.page_images[f.incoming[0]].size[0] + self.size[0]) / 2
            smear = max(smear, f.exposure * (f.incoming[1] - before) * width)
        # The shutter is open over the last `exposure` of the frame time:
        # average views along that part of the path.
        n = 1 if smear < 0.5 else min(MAX_SUBFRAMES, 1 + math.ceil(smear * 1.5))
        if n == 1:
            img = np.asarray(self._layers(f, m_now), float)
        else:
            acc = np.zeros((self.size[1], self.size[0]))
            for k in range(n):
                t = 1.0 - f.exposure * (1.0 - (k + 0.5) / n)
                sub = prev.lerp(pose, t)
                sf = _lerp_frame(pf, f, t)
                acc += np.asarray(self._layers(sf, frame_to_scene(sub, self.size)), float)
            img = acc / n
        img = Image.fromarray(np.clip(img + 0.5, 0, 255).astype(np.uint8))
        # The lens: `defocus` is the blur's sigma, a focused camera's own included.
        if f.defocus > 0.05:
            img = img.filter(ImageFilter.GaussianBlur(f.defocus))
        y = np.asarray(img, float)
        if f.shadow is not None:
            w = self.size[0]
            xs = np.arange(w) / w
            edge = np.clip((xs - f.shadow) / 0.08 + 0.5, 0.0, 1.0)
            y = y * (1.0 - 0.45 * edge)[None, :]
        y = y * f.gain + f.bias
        y = y + rng.normal(0.0, f.noise, y.shape)
        return np.clip(np.rint(y), 0, 255).astype(np.uint8)


def _lerp_frame(a, b, t):
    """Frame b's layers at time t between frame a (0) and b (1)."""
    wob = (a.wobble[0] + (b.wobble[0] - a.wobble[0]) * t, a.wobble[1] + (b.wobble[1] - a.wobble[1]) * t)
    inc = b.incoming
    if inc is not None:
        # A page that starts sliding in this frame starts from outside it.
        start = a.incoming[1] if a.incoming is not None and a.incoming[0] == inc[0] else 0.0
        inc = (inc[0], start + (inc[1] - start) * t, inc[2])
    return replace(b, wobble=wob, incoming=inc)
