// The web package's side of scripts/bench-web.sh: the jobs of
// bench/web/native.c through the package under node, on the same frame,
// timed the same way (batches of about 20 ms, the median of the
// repetitions, microseconds per call). A call here includes what a page
// pays: the copy of the frame into the module and of the result out.
//
// usage: node bench.mjs PACKAGE_DIR [WIDTH HEIGHT [REPETITIONS]]
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [dir, w = '1280', h = '720', reps = '15'] = process.argv.slice(2);
const { load } = await import(pathToFileURL(join(resolve(dir), 'index.js')).href);
const width = Number(w), height = Number(h), repetitions = Number(reps);
const pixels = width * height;

// bench/frames.h's frame: smooth shading with fine detail.
function fill(out, rowBytes, rows) {
  let noise = 12345;
  for (let y = 0; y < rows; ++y) {
    for (let x = 0; x < rowBytes; ++x) {
      noise = (Math.imul(noise, 1103515245) + 12345) >>> 0;
      out[y * rowBytes + x] = ((x + 2 * y) / 8 + ((noise >>> 16) & 31)) & 0xff;
    }
  }
}

const fx = await load();
const nv21 = new Uint8Array(pixels * 3 / 2);
fill(nv21, width, height * 3 / 2);
const frame = nv21.subarray(0, pixels);
const chroma = nv21.subarray(pixels);
const rgba = new Uint8ClampedArray(4 * pixels);
fill(rgba, 4 * width, height);
const argb = new Uint32Array(rgba.buffer.slice(0));
const rgb565 = new Uint8Array(rgba.buffer, 0, 2 * pixels);
const signatureA = fx.signature(frame, width, height);
const signatureB = fx.signature(frame, width, height);
const decider = new fx.CaptureDecider();
const luma = { luma: frame, width, height };
const image = { data: rgba, width, height };
// The conversions to NV21 write into the caller's planes, as the native
// calls do and as a page converting a stream of frames would
// (rgbaToNv21NewArrays: new arrays every call).
const planes = { luma: new Uint8Array(pixels), chroma: new Uint8Array(pixels / 2) };

let sink = 0;
const jobs = {
  blur: () => { sink ^= fx.isBlurred(frame, width, height) ? 1 : 0; },
  statistics: () => { sink ^= fx.statistics(frame, width, height).mean; },
  distribution: () => { sink ^= fx.bucketDistribution(frame, width, height)[0]; },
  signature: () => { sink ^= fx.signature(frame, width, height)[32]; },
  distance: () => { sink ^= fx.signatureDistance(signatureA, signatureB); },
  downsample: () => { sink ^= fx.downsample(frame, width, height, 3).data[0]; },
  edgeBitmap: () => { sink ^= fx.edgeBitmap(frame, width, height)[width + 1]; },
  nv21ToArgb8888: () => { sink ^= fx.nv21ToArgb8888(frame, chroma, width, height)[0]; },
  nv21ToArgb8888Half: () => { sink ^= fx.nv21ToArgb8888Half(frame, chroma, width, height)[0]; },
  nv21ToRgb565: () => { sink ^= fx.nv21ToRgb565(frame, chroma, width, height)[0]; },
  argb8888ToNv21: () => { sink ^= fx.argb8888ToNv21(argb, width, height, undefined, planes).luma[0]; },
  rgb565ToNv21: () => { sink ^= fx.rgb565ToNv21(rgb565, width, height, undefined, planes).luma[0]; },
  rgbaToNv21: () => { sink ^= fx.rgbaToNv21(rgba, width, height, undefined, planes).luma[0]; },
  rgbaToNv21NewArrays: () => { sink ^= fx.rgbaToNv21(rgba, width, height).luma[0]; },
  capture: () => { sink ^= decider.next(luma).steady; },
  captureRgba: () => { sink ^= decider.next(image).steady; },
};

const result = {};
for (const [name, run] of Object.entries(jobs)) {
  run();
  let batch = 1;
  for (;;) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; ++i) run();
    if (Number(process.hrtime.bigint() - start) > 2e7 || batch >= 1 << 24) break;
    batch *= 2;
  }
  const times = [];
  for (let r = 0; r < repetitions; ++r) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; ++i) run();
    times.push(Number(process.hrtime.bigint() - start) / 1e3 / batch);
  }
  times.sort((a, b) => a - b);
  result[name] = Number(times[repetitions >> 1].toFixed(4));
}
if (Number.isNaN(sink)) console.error('unreachable');
console.log(JSON.stringify(result));
fx.dispose();
