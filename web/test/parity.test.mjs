// The package's results equal the host library's, bit for bit, on the table
// of sizes and strides and on the sample frames (web/test/make_reference.py).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { asFloat32, load, referenceFile, referenceJson } from './support.mjs';

const cases = referenceJson('cases.json');
let fx;
before(async () => { fx = await load(); });
after(() => fx.dispose());

const STATISTICS = ['minimum', 'mean', 'maximum', 'deviation', 'gradientMinimum', 'gradientMean', 'gradientMaximum',
  'gradientDeviation'];

function words(bytes) {
  return new Uint32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
}

function checkGrey(c) {
  const grey = referenceFile(c.input);
  const args = [grey, c.width, c.height, c.stride];
  const blur = fx.blur(...args);
  assert.deepEqual(blur, {
    blurred: c.blur.blurred,
    sharpShare: asFloat32(c.blur.sharpShare),
    quadrantShare: c.blur.quadrantShare.map(asFloat32),
    edgeCount: c.blur.edgeCount,
    sharpEdgeCount: c.blur.sharpEdgeCount,
  }, 'blur');
  assert.equal(fx.isBlurred(...args), c.blur.blurred, 'isBlurred');
  const statistics = fx.statistics(...args);
  assert.deepEqual(STATISTICS.map((name) => statistics[name]), c.statistics.map(asFloat32), 'statistics');
  assert.deepEqual(Array.from(fx.bucketDistribution(...args)), c.distribution, 'distribution');
  assert.deepEqual(Array.from(fx.signature(...args)), c.signature, 'signature');
  assert.deepEqual(fx.edgeBitmap(...args), referenceFile(c.edges), 'edge bitmap');
  for (const d of c.downsample) {
    const small = fx.downsample(grey, c.width, c.height, d.factor, c.stride);
    assert.equal(small.width, d.width);
    assert.equal(small.height, d.height);
    assert.deepEqual(small.data, referenceFile(d.output), `downsample by ${d.factor}`);
  }
}

describe('grey jobs on the size table', () => {
  for (const c of cases.grey) test(c.label, () => checkGrey(c));

  test('signature distances', () => {
    for (const d of cases.distances) {
      const a = Int32Array.from(cases.grey[d.a].signature);
      const b = Int32Array.from(cases.grey[d.b].signature);
      assert.equal(fx.signatureDistance(a, b), d.distance, `${cases.grey[d.a].label} to ${cases.grey[d.b].label}`);
    }
  });
});

describe('conversions on the NV21 size table', () => {
  for (const c of cases.nv21) {
    test(`${c.width}x${c.height} strides ${c.lumaStride}/${c.chromaStride}`, () => {
      const planes = [referenceFile(c.luma), referenceFile(c.chroma), c.width, c.height, c.lumaStride, c.chromaStride];
      assert.deepEqual(fx.nv21ToArgb8888(...planes), words(referenceFile(c.argb)), 'NV21 to ARGB8888');
      assert.deepEqual(fx.nv21ToArgb8888Half(...planes), words(referenceFile(c.argbHalf)), 'NV21 to ARGB8888 half');
      assert.deepEqual(fx.nv21ToRgb565(...planes), referenceFile(c.rgb565), 'NV21 to RGB565');
      const from = {
        argb: (t, out) => fx.argb8888ToNv21(words(referenceFile(t.input)), c.width, c.height, t.stride, out),
        rgb565: (t, out) => fx.rgb565ToNv21(referenceFile(t.input), c.width, c.height, t.stride, out),
        rgba: (t, out) => fx.rgbaToNv21(new Uint8ClampedArray(referenceFile(t.input)), c.width, c.height, t.stride, out),
      };
      const n = c.width * c.height;
      for (const [kind, convert] of Object.entries(from)) {
        const t = c.toNv21[kind];
        const out = convert(t);
        assert.deepEqual(out.luma, referenceFile(t.luma), `${kind} to NV21 luma`);
        assert.deepEqual(out.chroma, referenceFile(t.chroma), `${kind} to NV21 chroma`);
        // Into the caller's arrays, longer than the planes: the rest stays.
        const given = { luma: new Uint8Array(n + 3).fill(0xA5), chroma: new Uint8Array(n / 2 + 3).fill(0x5A) };
        const into = convert(t, given);
        assert.ok(into.luma === given.luma && into.chroma === given.chroma, `${kind} returns the output arrays`);
        assert.deepEqual(given.luma.subarray(0, n), out.luma, `${kind} to NV21 luma, into output`);
        assert.deepEqual(given.chroma.subarray(0, n / 2), out.chroma, `${kind} to NV21 chroma, into output`);
        assert.deepEqual([...given.luma.subarray(n), ...given.chroma.subarray(n / 2)], [0xA5, 0xA5, 0xA5, 0x5A, 0x5A, 0x5A]);
      }
    });
  }
});

describe('sample frames', () => {
  test('the stage made the sample cases', () => assert.ok(cases.samples.length > 0));
  for (const c of cases.samples) {
    test(c.label, () => {
      checkGrey(c);
      if (c.distanceToPrevious !== undefined) {
        const i = cases.samples.indexOf(c);
        const a = Int32Array.from(cases.samples[i - 1].signature);
        assert.equal(fx.signatureDistance(a, Int32Array.from(c.signature)), c.distanceToPrevious);
      }
    });
  }
});
