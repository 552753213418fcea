// The capture decision off the main thread. Frames arrive either as a stream
// of camera VideoFrames (the Y plane is copied out exactly as the camera gave
// it) or, where the browser has no track processor, as RGBA pixels the page
// read from a canvas. Each frame's decision goes back to the page; a captured
// frame goes back with a thumbnail.
import { load } from '../folvex-image/index.js';
import { Reporter, reportErrors } from './report.js';

const kThumbnailWidth = 160;

let reporter = new Reporter(false);
let decider = null;
let frames = 0;          // frames seen, fed or not
let captures = 0;
let previousDigest = '';
let planes = null;       // the planes of the last frame size, reused frame to frame

self.addEventListener('message', (event) => {
  const message = event.data;
  if (message.type === 'start') {
    start(message).catch((error) => self.postMessage({ type: 'fatal', message: String(error) }));
  } else if (message.type === 'rgba') {
    decideRgba(message).catch((error) => self.postMessage({ type: 'fatal', message: String(error) }));
  }
});

// Only an automated run stops the page (its server answers a report so).
const stopRequested = () => reporter.stopRequested;

async function start(message) {
  reporter = new Reporter(message.report);
  reportErrors(self, reporter, 'worker');
  const fx = await load();
  decider = new fx.CaptureDecider();
  self.postMessage({ type: 'ready', version: fx.version });
  if (message.readable) await readFrames(message.readable);
}

async function readFrames(readable) {
  const reader = readable.getReader();
  while (!stopRequested()) {
    const { value: frame, done } = await reader.read();
    if (done) break;
    try {
      await decideVideoFrame(frame);
    } finally {
      frame.close();
    }
  }
  await reader.cancel();
  await finish();
}

async function finish() {
  await reporter.flush();
  decider.dispose();
  self.postMessage({ type: 'stopped' });
}

// The byte layout copyTo writes for a format whose first plane is the luma:
// rows packed tight, so the Y plane is exactly width * height bytes.
function tightLayout(format, width, height) {
  const lumaBytes = width * height;
  const chromaWidth = (width + 1) >> 1;
  const chromaBytes = chromaWidth * ((height + 1) >> 1);
  switch (format) {
    case 'I420':
      return { bytes: lumaBytes + 2 * chromaBytes, planes: [
        { offset: 0, stride: width },
        { offset: lumaBytes, stride: chromaWidth },
        { offset: lumaBytes + chromaBytes, stride: chromaWidth }] };
    case 'I420A':
      return { bytes: 2 * lumaBytes + 2 * chromaBytes, planes: [
        { offset: 0, stride: width },
        { offset: lumaBytes, stride: chromaWidth },
        { offset: lumaBytes + chromaBytes, stride: chromaWidth },
        { offset: lumaBytes + 2 * chromaBytes, stride: width }] };
    case 'NV12':
      return { bytes: lumaBytes + 2 * chromaBytes, planes: [
        { offset: 0, stride: width },
        { offset: lumaBytes, stride: 2 * chromaWidth }] };
    default:
      return null;
  }
}

function thumbnailOptions(width, height) {
  return {
    resizeWidth: kThumbnailWidth,
    resizeHeight: Math.max(1, Math.round((kThumbnailWidth * height) / width)),
    resizeQuality: 'medium',
  };
}

async function decideVideoFrame(frame) {
  const { width, height } = frame.visibleRect;
  const layout = tightLayout(frame.format, width, height);
  let input;
  let bytes;
  if (layout) {
    if (planes === null || planes.byteLength !== layout.bytes) planes = new ArrayBuffer(layout.bytes);
    await frame.copyTo(planes, { layout: layout.planes });
    bytes = new Uint8Array(planes, 0, width * height);
    input = { luma: bytes, width, height, stride: width };
  } else {
    // An RGB camera format: the browser draws it, the package takes RGBA,
    // with even sides (an odd last column or row is left out).
    const canvas = new OffscreenCanvas(width & ~1, height & ~1);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(frame, 0, 0);
    input = context.getImageData(0, 0, canvas.width, canvas.height);
    bytes = input.data;
  }
  await decide(input, bytes, frame.format, () => createImageBitmap(frame, thumbnailOptions(width, height)));
}

async function decideRgba({ buffer, width, height }) {
  const data = new Uint8ClampedArray(buffer);
  if (!stopRequested()) {
    await decide({ data, width, height }, data, 'RGBA',
      () => createImageBitmap(new ImageData(data, width, height), thumbnailOptions(width, height)));
  }
  if (stopRequested()) {
    await finish();
  } else {
    self.postMessage({ type: 'next' });
  }
}

async function digestOf(bytes) {
  if (!self.crypto || !self.crypto.subtle) return '';
  const digest = new Uint8Array(await self.crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// A paused or file-backed camera hands out the same picture again and
// again; the decider takes a frame only when it differs from the one before,
// so that a repeated picture does not count as the camera holding still.
async function decide(input, bytes, format, makeThumbnail) {
  const n = frames++;
  const digest = await digestOf(bytes);
  const fed = digest === '' || digest !== previousDigest;
  previousDigest = digest;
  const record = { type: 'frame', n, digest, fed, format, width: input.width, height: input.height };
  if (fed) {
    const step = decider.next(input);
    const result = {
      decision: step.decision,
      distance: step.distance,
      steady: step.steady,
      sharpShare: step.sharpShare,
      blurred: step.blurred,
    };
    Object.assign(record, result);
    let thumbnail = null;
    let number = 0;
    if (result.decision === 'capture') {
      number = ++captures;
      thumbnail = await makeThumbnail();
      record.capture = number;
    }
    self.postMessage({ type: 'step', n, width: input.width, height: input.height, step: result, number, thumbnail },
      thumbnail ? [thumbnail] : []);
  }
  reporter.send(record);
}
