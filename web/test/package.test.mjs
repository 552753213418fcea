// The package's own contract: loading, bad arguments (the error type, the
// argument named, nothing written or allocated), buffers reused frame to
// frame, and dispose.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { load, packageDir } from './support.mjs';

let fx;
before(async () => { fx = await load(); });
after(() => fx.dispose());

// A page-like frame: stripes that move with `shift`, on noise.
function frame(width, height, shift, seed = 1) {
  const out = new Uint8Array(width * height);
  let state = seed;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      state = (state * 1664525 + 1013904223) >>> 0;
      out[y * width + x] = ((x + shift) >> 2) % 3 === 0 && (y >> 3) % 2 === 0 ? 20 + (state >>> 28) : 210 + (state >>> 28);
    }
  }
  return out;
}

describe('load', () => {
  test('the module and its facts', () => {
    const version = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8')).version;
    assert.equal(fx.version, version);
    assert.deepEqual(fx.cpuFeatures(), { family: 'other', features: 0, simd: true });
  });

  test('from a given URL or bytes, each its own module', async () => {
    const wasm = join(packageDir, 'folvex_module.wasm');
    const grey = frame(64, 48, 0);
    for (const options of [{ wasmUrl: wasm }, { wasmBinary: readFileSync(wasm) }, { locateFile: () => wasm }]) {
      const other = await load(options);
      assert.deepEqual(other.blur(grey, 64, 48), fx.blur(grey, 64, 48));
      other.dispose();
    }
  });

  test('bad options', async () => {
    await assert.rejects(load('x'), { name: 'TypeError', message: /options/ });
    await assert.rejects(load({ locateFile: 'here' }), { name: 'TypeError', message: /options.locateFile/ });
    await assert.rejects(load({ wasmBinary: [0, 97, 115, 109] }), { name: 'TypeError', message: /options.wasmBinary/ });
  });
});

describe('bad arguments', () => {
  const u8 = (n) => new Uint8Array(n);
  const sig = () => new Int32Array(33);
  // [what, call, error type, the argument the message names]
  const cases = [
    ['luma not a typed array', (f) => f.isBlurred([1, 2, 3, 4], 2, 2), TypeError, /luma/],
    ['luma of 16-bit elements', (f) => f.blur(new Uint16Array(4), 2, 2), TypeError, /luma/],
    ['fractional width', (f) => f.blur(u8(16), 2.5, 2), TypeError, /width/],
    ['height a string', (f) => f.statistics(u8(16), 2, '2'), TypeError, /height/],
    ['fractional stride', (f) => f.bucketDistribution(u8(16), 2, 2, 2.5), TypeError, /stride/],
    ['grey null', (f) => f.signature(null, 2, 2), TypeError, /grey/],
    ['signature an array', (f) => f.signatureDistance([1], sig()), TypeError, /\ba\b/],
    ['signature of unsigned words', (f) => f.signatureDistance(sig(), new Uint32Array(33)), TypeError, /\bb\b/],
    ['ARGB pixels as bytes', (f) => f.argb8888ToNv21(u8(64), 4, 4), TypeError, /pixels/],
    ['chroma a string', (f) => f.nv21ToArgb8888(u8(16), 'x', 4, 4), TypeError, /chroma/],
    ['fractional factor', (f) => f.downsample(u8(16), 4, 4, 1.5), TypeError, /factor/],
    ['rule a number', (f) => new f.CaptureDecider({ rule: 2 }), TypeError, /settings.rule/],
    ['threshold a string', (f) => new f.CaptureDecider({ threshold: '5' }), TypeError, /settings.threshold/],
    ['settings null', (f) => new f.CaptureDecider(null), TypeError, /settings/],
    ['width 0', (f) => f.blur(u8(16), 0, 4), RangeError, /width/],
    ['negative height', (f) => f.edgeBitmap(u8(16), 4, -1), RangeError, /height/],
    ['stride below the row', (f) => f.blur(u8(16), 4, 4, 3), RangeError, /stride/],
    ['plane one byte short', (f) => f.blur(u8(15), 4, 4), RangeError, /luma is too short/],
    ['padded plane short of its last row', (f) => f.statistics(u8(16), 4, 3, 8), RangeError, /grey is too short/],
    ['2^31 pixels', (f) => f.statistics(u8(16), 65536, 32768), RangeError, /width x height/],
    ['odd NV21 width', (f) => f.nv21ToRgb565(u8(16), u8(16), 3, 2), RangeError, /even/],
    ['chroma short', (f) => f.nv21ToArgb8888Half(u8(16), u8(7), 4, 4), RangeError, /chroma is too short/],
    ['chroma stride below the row', (f) => f.nv21ToArgb8888(u8(16), u8(8), 4, 4, 4, 2), RangeError, /chromaStride/],
    ['ARGB stride off 4 bytes', (f) => f.argb8888ToNv21(new Uint32Array(32), 4, 4, 18), RangeError, /stride/],
    ['RGB565 input short', (f) => f.rgb565ToNv21(u8(31), 4, 4), RangeError, /pixels is too short/],
    ['RGBA input short', (f) => f.rgbaToNv21(new Uint8ClampedArray(63), 4, 4), RangeError, /rgba is too short/],
    ['output not an object', (f) => f.rgbaToNv21(u8(64), 4, 4, undefined, 5), TypeError, /output must/],
    ['output a plain array of bytes', (f) => f.rgbaToNv21(u8(64), 4, 4, undefined, u8(24)), TypeError, /output.luma/],
    ['output chroma clamped', (f) => f.rgb565ToNv21(u8(32), 4, 4, 8, { luma: u8(16), chroma: new Uint8ClampedArray(8) }),
      TypeError, /output.chroma/],
    ['output luma short', (f) => f.rgbaToNv21(u8(64), 4, 4, 16, { luma: u8(15), chroma: u8(8) }), RangeError,
      /output.luma is too short/],
    ['signatures of two lengths', (f) => f.signatureDistance(sig(), new Int32Array(32)), RangeError, /one length/],
    ['empty signatures', (f) => f.signatureDistance(new Int32Array(0), new Int32Array(0)), RangeError, /\ba\b/],
    ['factor 0', (f) => f.downsample(u8(16), 4, 4, 0), RangeError, /factor/],
    ['unknown rule', (f) => new f.CaptureDecider({ rule: 'fast' }), RangeError, /settings.rule/],
    ['negative steady frames', (f) => new f.CaptureDecider({ steadyFrames: -1 }), RangeError, /settings.steadyFrames/],
  ];
  // Frames for next(), on a decider that has seen frames: [what, frame, type, name]
  const frames = [
    ['no frame', null, TypeError, /frame/],
    ['luma an array', { luma: [1, 2], width: 1, height: 2 }, TypeError, /frame.luma/],
    ['RGBA as floats', { data: new Float32Array(16), width: 2, height: 2 }, TypeError, /frame.data/],
    ['fractional height', { luma: u8(64), width: 8, height: 7.5 }, TypeError, /height/],
    ['odd RGBA width', { data: u8(24), width: 3, height: 2 }, RangeError, /even/],
    ['luma short', { luma: u8(10), width: 4, height: 4 }, RangeError, /frame.luma is too short/],
    ['stride below the row', { luma: u8(64), width: 8, height: 8, stride: 7 }, RangeError, /frame.stride/],
  ];

  test('each throws its type naming the argument, and allocates nothing', () => {
    fx.blur(frame(64, 48, 0), 64, 48); // the buffers a good call takes exist
    const before = fx.memoryUse();
    for (const [what, call, type, name] of cases) {
      assert.throws(() => call(fx), (e) => e.constructor === type && name.test(e.message), what);
    }
    assert.deepEqual(fx.memoryUse(), before);
  });

  test('a conversion refused for its output writes none of it', () => {
    const output = { luma: new Uint8Array(16).fill(7), chroma: new Uint8Array(7).fill(9) };
    assert.throws(() => fx.rgbaToNv21(new Uint8Array(64).fill(200), 4, 4, undefined, output), RangeError);
    assert.deepEqual([...output.luma, ...output.chroma], [...Array(16).fill(7), ...Array(7).fill(9)]);
  });

  test('a decider given bad frames decides as one that never saw them', () => {
    const clean = new fx.CaptureDecider();
    const tried = new fx.CaptureDecider();
    for (let i = 0; i < 12; ++i) {
      const f = { luma: frame(96, 64, i < 4 ? 3 * i : 12), width: 96, height: 64 };
      if (i >= 2) {
        for (const [what, bad, type, name] of frames) {
          assert.throws(() => tried.next(bad), (e) => e.constructor === type && name.test(e.message), what);
        }
      }
      assert.deepEqual(tried.next(f), clean.next(f), `frame ${i}`);
    }
    clean.dispose();
    tried.dispose();
  });
});

describe('partial copies', () => {
  // The blur verdict and the scene measures copy in only the rows of the
  // window they read. Whatever the module's buffer held before (a frame of
  // 0s or of 255s) must not change a result: a window copied one byte short
  // would read that byte from the frame before.
  for (const [width, height, stride] of [[1280, 720, 1280], [300, 260, 301], [257, 255, 257], [640, 480, 650]]) {
    test(`${width} x ${height}, stride ${stride}`, () => {
      const grey = new Uint8Array(stride * height);
      for (let i = 0; i < grey.length; ++i) grey[i] = (i * 7919) % 251 < 120 ? 250 : 5;
      const results = [0, 255].map((before) => {
        fx.statistics(new Uint8Array(stride * height).fill(before), width, height, stride);
        const blur = fx.blur(grey, width, height, stride);
        fx.statistics(new Uint8Array(stride * height).fill(before), width, height, stride);
        const distribution = fx.bucketDistribution(grey, width, height, stride);
        fx.statistics(new Uint8Array(stride * height).fill(before), width, height, stride);
        return { blur, distribution, signature: fx.signature(grey, width, height, stride) };
      });
      assert.deepEqual(results[0], results[1]);
    });
  }
});

describe('memory', () => {
  test('10,000 frames and then 1280 x 720 ones reuse the buffers of the first', async () => {
    const m = await load();
    const small = [frame(160, 120, 0), frame(160, 120, 9)];
    const rgba = new Uint8ClampedArray(160 * 120 * 4).fill(128);
    const decider = new m.CaptureDecider();
    const jobs = (grey, w, h) => {
      m.blur(grey, w, h);
      m.statistics(grey, w, h);
      m.signatureDistance(m.signature(grey, w, h), m.signature(grey, w, h));
      m.downsample(grey, w, h, 4);
      m.edgeBitmap(grey, w, h);
      const { luma, chroma } = m.rgbaToNv21(new Uint8Array(w * h * 4), w, h);
      m.nv21ToArgb8888(luma, chroma, w, h);
    };
    const run = (count, w, h, planes, rgbaFrame) => {
      for (let i = 0; i < count; ++i) {
        const grey = planes[(i >> 3) % planes.length];
        decider.next(i % 4 === 3 ? { data: rgbaFrame, width: w, height: h } : { luma: grey, width: w, height: h });
        if (i % 100 === 0) jobs(grey, w, h);
      }
    };
    run(10, 160, 120, small, rgba);
    const first = m.memoryUse();
    run(10000, 160, 120, small, rgba);
    assert.deepEqual(m.memoryUse(), first, 'after 10,000 frames of 160 x 120');

    const large = [frame(1280, 720, 0), frame(1280, 720, 5)];
    const largeRgba = new Uint8ClampedArray(1280 * 720 * 4).fill(90);
    run(4, 1280, 720, large, largeRgba);
    const grown = m.memoryUse();
    assert.ok(grown.allocations > first.allocations, 'the larger frames took larger buffers');
    run(40, 1280, 720, large, largeRgba);
    run(200, 160, 120, small, rgba);
    assert.deepEqual(m.memoryUse(), grown, 'after more 1280 x 720 frames and small ones again');
    m.dispose();
  });
});

describe('dispose', () => {
  test('a disposed module and its deciders throw; dispose again does nothing', async () => {
    const m = await load();
    const grey = frame(32, 32, 0);
    const decider = new m.CaptureDecider();
    const gone = new m.CaptureDecider();
    gone.dispose();
    assert.throws(() => gone.next({ luma: grey, width: 32, height: 32 }), /disposed/);
    decider.next({ luma: grey, width: 32, height: 32 });
    m.dispose();
    m.dispose();
    for (const call of [() => m.blur(grey, 32, 32), () => m.statistics(grey, 32, 32), () => m.cpuFeatures(),
                        () => m.memoryUse(), () => new m.CaptureDecider(), () => decider.reset(),
                        () => decider.next({ luma: grey, width: 32, height: 32 })]) {
      assert.throws(call, /disposed/);
    }
    decider.dispose();
  });
});
