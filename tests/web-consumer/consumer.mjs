// An application's use of folvex-image as npm installed it: imported by
// name, loaded with no flags, its jobs and a CaptureDecider run on the
// sample frames and checked against the host tool's answers for the same
// bytes. scripts/test-stages/web-consumer.sh copies this file into a fresh
// project outside the tree and runs `node consumer.mjs REFERENCE VERSION`.
// One line per check; the exit status says whether all passed.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { load } from 'folvex-image';
import * as folvexImage from 'folvex-image';

const [reference, version] = process.argv.slice(2);
const readJson = (name) => JSON.parse(readFileSync(join(reference, name), 'utf8'));
const analyzed = readJson('analyze.json');
const { width, height } = analyzed[0];
const lumaBytes = width * height;

let failed = 0;
async function check(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (e) {
    failed += 1;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

const nv21 = (folder, file) => {
  const bytes = readFileSync(join(reference, folder, file));
  assert.equal(bytes.length, lumaBytes * 1.5, `${folder}/${file} is not a ${width} x ${height} NV21 frame`);
  return { luma: bytes.subarray(0, lumaBytes), chroma: bytes.subarray(lumaBytes) };
};
const base = (path) => path.slice(path.lastIndexOf('/') + 1);

// Names the first differing byte: a whole-frame deepEqual would print
// thousands of lines.
function sameBytes(actual, expected, what) {
  const a = new Uint8Array(actual.buffer, actual.byteOffset, actual.byteLength);
  const e = new Uint8Array(expected.buffer, expected.byteOffset, expected.byteLength);
  assert.equal(a.length, e.length, `${what}: ${a.length} bytes, expected ${e.length}`);
  const at = a.findIndex((v, i) => v !== e[i]);
  assert.equal(at, -1, `${what}: byte ${at} is ${a[at]}, expected ${e[at]}`);
}

// The tool writes float32 results in their shortest decimal form.
const f32 = (value) => (value === null ? NaN : Math.fround(value));

await check('imported by name from node_modules, with no node flags', async () => {
  assert.deepEqual(process.execArgv, []);
  assert.equal(process.env.NODE_OPTIONS, undefined);
  // The same module instance as the installed file's (import.meta.resolve
  // needs a flag in node 18).
  const installed = pathToFileURL(join(process.cwd(), 'node_modules/folvex-image/index.js')).href;
  assert.equal((await import(installed)).load, load);
  // What index.d.ts declares as values (usage.ts holds it to this list).
  assert.deepEqual(Object.keys(folvexImage), ['load']);
});

await check('package.json has the fields a registry and bundlers read', () => {
  const folder = join(process.cwd(), 'node_modules/folvex-image');
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  assert.equal(manifest.name, 'folvex-image');
  assert.equal(manifest.version, version, 'the CMake project version');
  assert.equal(manifest.type, 'module');
  assert.equal(manifest.main, 'index.js');
  assert.equal(manifest.types, 'index.d.ts');
  // TypeScript takes the first condition that matches: types before default.
  assert.deepEqual(Object.entries(manifest.exports['.']), [['types', './index.d.ts'], ['default', './index.js']]);
  assert.ok(manifest.files.includes('folvex_module.wasm'), 'files names the .wasm');
  assert.equal(typeof manifest.license, 'string');
  const installed = readdirSync(folder);
  for (const file of [manifest.main, manifest.types, 'folvex_module.mjs', 'folvex_module.wasm']) {
    assert.ok(installed.includes(file), `${file} installed`);
  }
});

const fx = await load();

await check('load() with no options: the version and a SIMD build', () => {
  assert.equal(fx.version, version);
  assert.deepEqual(fx.cpuFeatures(), { family: 'other', features: 0, simd: true });
});

await check('each sample frame\'s measures equal folvex analyze --json, dense and at a padded stride', () => {
  assert.equal(analyzed.length, 15);
  for (const f of analyzed) {
    const name = base(f.file);
    const { luma } = nv21('frames', name);
    const blur = {
      blurred: f.blurred,
      sharpShare: f32(f.sharpness.averageShare),
      quadrantShare: f.sharpness.quadrantShares.map(f32),
      edgeCount: f.sharpness.edges,
      sharpEdgeCount: f.sharpness.sharpEdges,
    };
    const { intensity: i, gradient: g } = f.statistics;
    const statistics = {
      minimum: f32(i.minimum), mean: f32(i.mean), maximum: f32(i.maximum), deviation: f32(i.deviation),
      gradientMinimum: f32(g.minimum), gradientMean: f32(g.mean), gradientMaximum: f32(g.maximum),
      gradientDeviation: f32(g.deviation),
    };
    // As a camera gives a Y plane: rows at a stride past the row's bytes.
    const stride = width + 32;
    const padded = new Uint8Array(stride * height).fill(0x5a);
    for (let y = 0; y < height; ++y) padded.set(luma.subarray(y * width, (y + 1) * width), y * stride);
    for (const [plane, s] of [[luma, undefined], [padded, stride]]) {
      const what = `${name}${s ? ` at stride ${s}` : ''}`;
      assert.deepEqual(fx.blur(plane, width, height, s), blur, what);
      assert.equal(fx.isBlurred(plane, width, height, s), f.blurred, what);
      assert.deepEqual(fx.statistics(plane, width, height, s), statistics, what);
      assert.deepEqual(Array.from(fx.bucketDistribution(plane, width, height, s)), f.buckets, what);
      assert.deepEqual(Array.from(fx.signature(plane, width, height, s)), f.signature, what);
    }
  }
});

const scans = {
  motion: readJson('scan-motion.json'),
  signature: readJson('scan-signature.json'),
  roundTrip: readJson('scan-round-trip.json'),
};

await check('signatureDistance of each frame to the one before equals scan --rule signature', () => {
  let previous = null;
  let compared = 0;
  for (const f of scans.signature.frames) {
    const signature = fx.signature(nv21('frames', base(f.file)).luma, width, height);
    if (f.distance !== null) {
      assert.equal(fx.signatureDistance(previous, signature), f.distance, base(f.file));
      compared += 1;
    }
    previous = signature;
  }
  assert.ok(compared >= 10, `only ${compared} frames have a distance`);
});

function decisions(scan) {
  return scan.frames.map((f) => ({
    decision: f.decision, distance: f.distance, steady: f.steadyFrames, sharpShare: f32(f.averageShare),
    blurred: f.blurred,
  }));
}

for (const [rule, settings, scan] of [['default', undefined, scans.motion],
                                      ['signature', { rule: 'signature' }, scans.signature]]) {
  await check(`a CaptureDecider (${rule} rule) over the Y planes decides as scan --json`, () => {
    const decider = new fx.CaptureDecider(settings);
    const steps = scan.frames.map((f) => decider.next({ luma: nv21('frames', base(f.file)).luma, width, height }));
    decider.dispose();
    assert.deepEqual(steps, decisions(scan));
    assert.ok(steps.some((s) => s.decision === 'capture'), 'the sequence has captures');
  });
}

// ARGB8888 words (0xAARRGGBB) as a canvas's RGBA bytes.
function rgbaOf(argb) {
  const rgba = new Uint8ClampedArray(argb.length * 4);
  argb.forEach((w, i) => rgba.set([(w >>> 16) & 255, (w >>> 8) & 255, w & 255, w >>> 24], 4 * i));
  return rgba;
}

await check('NV21 to ARGB8888 or RGBA and back equals folvex convert + to-nv21', () => {
  for (const f of scans.roundTrip.frames) {
    const name = base(f.file);
    const { luma, chroma } = nv21('frames', name);
    const expected = readFileSync(join(reference, 'round-trip', name));
    const argb = fx.nv21ToArgb8888(luma, chroma, width, height);
    for (const [how, planes] of [['ARGB8888', fx.argb8888ToNv21(argb, width, height)],
                                 ['RGBA', fx.rgbaToNv21(rgbaOf(argb), width, height)]]) {
      sameBytes(planes.luma, expected.subarray(0, lumaBytes), `${name} through ${how}: luma`);
      sameBytes(planes.chroma, expected.subarray(lumaBytes), `${name} through ${how}: chroma`);
    }
  }
});

await check('NV21 to RGB565 and back equals folvex convert --rgb565 + to-nv21 --via-rgb565', () => {
  for (const name of readdirSync(join(reference, 'round-trip-565'))) {
    const { luma, chroma } = nv21('frames', name);
    const expected = nv21('round-trip-565', name);
    const planes = fx.rgb565ToNv21(fx.nv21ToRgb565(luma, chroma, width, height), width, height);
    sameBytes(planes.luma, expected.luma, `${name}: luma`);
    sameBytes(planes.chroma, expected.chroma, `${name}: chroma`);
  }
});

await check('a CaptureDecider fed ImageData-like RGBA frames decides as scan --json of their NV21', () => {
  const decider = new fx.CaptureDecider();
  const steps = scans.roundTrip.frames.map((f) => {
    const { luma, chroma } = nv21('frames', base(f.file));
    return decider.next({ data: rgbaOf(fx.nv21ToArgb8888(luma, chroma, width, height)), width, height });
  });
  decider.dispose();
  assert.deepEqual(steps, decisions(scans.roundTrip));
});

fx.dispose();
process.exitCode = failed === 0 ? 0 : 1;
