// The package's CaptureDecider over the sample sequence decides as the
// tool's scan --json, under the default rule and the signature rule, fed
// as Y planes and as RGBA frames.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { asFloat32, load, referenceFile, referenceJson } from './support.mjs';

const samples = referenceJson('cases.json').samples;
let fx;
before(async () => { fx = await load(); });
after(() => fx.dispose());

function expected(scan) {
  return scan.frames.map((f) => ({
    decision: f.decision,
    distance: f.distance,
    steady: f.steadyFrames,
    sharpShare: asFloat32(f.averageShare),
    blurred: f.blurred,
  }));
}

// An RGBA frame of the grey value in every colour channel (alpha, which is
// ignored, 7).
function rgbaOf(grey) {
  const rgba = new Uint8ClampedArray(grey.length * 4);
  for (let i = 0; i < grey.length; ++i) rgba.fill(grey[i], 4 * i, 4 * i + 3).fill(7, 4 * i + 3, 4 * i + 4);
  return rgba;
}

for (const [rule, file, settings] of [['default', 'scan-motion.json', undefined],
                                      ['signature', 'scan-signature.json', { rule: 'signature' }]]) {
  test(`the ${rule} rule over the sample sequence decides as scan --json`, () => {
    const scan = referenceJson(file);
    assert.equal(scan.frames.length, samples.length);
    const decider = new fx.CaptureDecider(settings);
    const steps = samples.map((c) => decider.next({ luma: referenceFile(c.input), width: c.width, height: c.height }));
    assert.deepEqual(steps, expected(scan));
    // Again after reset, each plane padded to a wider stride.
    decider.reset();
    const again = samples.map((c) => {
      const stride = c.width + 5;
      const padded = new Uint8Array(stride * c.height).fill(0xee);
      const grey = referenceFile(c.input);
      for (let y = 0; y < c.height; ++y) padded.set(grey.subarray(y * c.width, (y + 1) * c.width), y * stride);
      return decider.next({ luma: padded, width: c.width, height: c.height, stride });
    });
    assert.deepEqual(again, expected(scan));
    decider.dispose();
  });
}

test('RGBA frames decide as the luma plane of their NV21 conversion', () => {
  const byLuma = new fx.CaptureDecider();
  const byRgba = new fx.CaptureDecider();
  for (const c of samples) {
    const rgba = rgbaOf(referenceFile(c.input));
    const { luma } = fx.rgbaToNv21(rgba, c.width, c.height);
    assert.deepEqual(byRgba.next({ data: rgba, width: c.width, height: c.height }),
                     byLuma.next({ luma, width: c.width, height: c.height }), c.label);
  }
});
