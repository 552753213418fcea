// The capture page: the camera preview, each frame's decision drawn over it
// and the captured pages as numbered thumbnails. The decision runs in
// worker.js; this thread only shows what the worker says.
import { Reporter, reportErrors } from './report.js';

const params = new URLSearchParams(location.search);
const reporter = new Reporter(params.has('report'));
reportErrors(window, reporter, 'page');
// `?canvas` takes the RGBA canvas path even where the browser could hand
// out camera planes (the path other browsers take), so it can be tried here.
const forceCanvas = params.has('canvas');

const video = document.getElementById('video');
const overlay = document.getElementById('overlay');
const statusLine = document.getElementById('status');
const messageBox = document.getElementById('message');
const pages = document.getElementById('pages');
const count = document.getElementById('count');

const kColours = {
  'capture': '#1a9e3a',
  'blurred': '#d97a00',
  'moving': '#c62828',
  'same page': '#1565c0',
  'not settled': '#a68b00',
};

let stream = null;
let worker = null;

function showMessage(state, text) {
  messageBox.textContent = text;
  messageBox.hidden = false;
  statusLine.textContent = 'No capture.';
  reporter.send({ type: 'status', state, message: text });
}

function cameraProblem(error) {
  switch (error && error.name) {
    case 'NotFoundError':
    case 'OverconstrainedError':
      return ['nocamera', 'No camera was found. Connect a camera and reload the page.'];
    case 'NotAllowedError':
    case 'SecurityError':
      return ['denied', 'Camera access was refused. Allow the camera for this page in the browser\'s site settings, then reload.'];
    case 'NotReadableError':
    case 'AbortError':
      return ['busy', 'The camera could not be started; another program may be using it. Close it and reload.'];
    default:
      return ['error', `The camera could not be started (${error}).`];
  }
}

async function start() {
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
    showMessage('unavailable', 'This browser gives the page no camera here: it needs camera support and a secure address (https, or localhost).');
    return;
  }
  try {
    // resizeMode 'none': the decision sees the camera's own pixels, never a
    // copy the browser scaled.
    stream = await navigator.mediaDevices.getUserMedia({
      audio: false,
      video: { facingMode: 'environment', width: { ideal: 1280 }, height: { ideal: 720 }, resizeMode: 'none' },
    });
  } catch (error) {
    showMessage(...cameraProblem(error));
    return;
  }
  const track = stream.getVideoTracks()[0];
  track.addEventListener('ended', () => showMessage('ended', 'The camera stopped (was it unplugged or taken by another program?). Reload the page to start again.'));
  video.srcObject = stream;
  worker = new Worker(new URL('worker.js', import.meta.url), { type: 'module' });
  worker.addEventListener('message', onWorkerMessage);
  worker.addEventListener('error', (event) => {
    showMessage('error', `The capture worker failed: ${event.message || 'it could not be loaded'}.`);
  });
  const usePlanes = !forceCanvas && typeof MediaStreamTrackProcessor === 'function';
  if (usePlanes) {
    const processor = new MediaStreamTrackProcessor({ track });
    worker.postMessage({ type: 'start', report: reporter.enabled, readable: processor.readable }, [processor.readable]);
  } else {
    worker.postMessage({ type: 'start', report: reporter.enabled });
  }
  const settings = track.getSettings();
  reporter.send({ type: 'status', state: 'running', path: usePlanes ? 'planes' : 'canvas',
    width: settings.width, height: settings.height });
}

function onWorkerMessage(event) {
  const message = event.data;
  switch (message.type) {
    case 'ready':
      statusLine.textContent = `Hold a page in view (library ${message.version}).`;
      if (forceCanvas || typeof MediaStreamTrackProcessor !== 'function') nextCanvasFrame();
      break;
    case 'step':
      drawStep(message);
      if (message.thumbnail) addPage(message);
      break;
    case 'next':
      nextCanvasFrame();
      break;
    case 'stopped':
      for (const track of stream.getTracks()) track.stop();
      statusLine.textContent = 'Stopped.';
      // Last, once the thumbnails' reports are in: a run's reader may stop here.
      reporter.flush().then(() => reporter.send({ type: 'status', state: 'stopped' }));
      break;
    case 'fatal':
      showMessage('error', `The capture decision could not run: ${message.message}`);
      break;
  }
}

function drawStep({ width, height, step }) {
  if (overlay.width !== width || overlay.height !== height) {
    overlay.width = width;
    overlay.height = height;
  }
  const context = overlay.getContext('2d');
  context.clearRect(0, 0, width, height);
  const colour = kColours[step.decision] || '#555';
  const parts = [step.decision];
  if (step.distance !== null) parts.push(`distance ${step.distance}`);
  parts.push(`steady ${step.steady}`);
  parts.push(`sharp ${(100 * step.sharpShare).toFixed(1)} %`);
  const size = Math.max(12, Math.round(height / 18));
  context.font = `bold ${size}px system-ui, sans-serif`;
  const text = parts.join(' · ');
  context.fillStyle = colour;
  context.fillRect(0, 0, Math.min(width, context.measureText(text).width + size), size * 1.6);
  context.fillStyle = '#fff';
  context.fillText(text, size / 2, size * 1.2);
  if (step.decision === 'capture') {
    context.strokeStyle = colour;
    context.lineWidth = Math.max(4, size / 3);
    context.strokeRect(0, 0, width, height);
  }
}

function addPage({ number, n, thumbnail }) {
  const item = document.createElement('li');
  const figure = document.createElement('figure');
  const canvas = document.createElement('canvas');
  canvas.width = thumbnail.width;
  canvas.height = thumbnail.height;
  canvas.getContext('bitmaprenderer').transferFromImageBitmap(thumbnail);
  const caption = document.createElement('figcaption');
  caption.textContent = `#${number}`;
  figure.append(canvas, caption);
  item.append(figure);
  pages.append(item);
  count.textContent = `(${pages.children.length})`;
  reporter.send({ type: 'thumbnail', number, n, caption: caption.textContent,
    width: canvas.width, height: canvas.height });
}

// The canvas path: one frame in flight, the next read when the worker is
// done with the last, at the video's own frame rate where the browser says it.
let canvasContext = null;
function nextCanvasFrame() {
  const grab = () => {
    // RGBA frames go in with even sides (an odd last column or row is left out).
    const width = video.videoWidth & ~1;
    const height = video.videoHeight & ~1;
    if (width === 0 || height === 0) {
      nextCanvasFrame();
      return;
    }
    if (canvasContext === null || canvasContext.canvas.width !== width || canvasContext.canvas.height !== height) {
      canvasContext = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
    }
    canvasContext.drawImage(video, 0, 0);
    const pixels = canvasContext.getImageData(0, 0, width, height);
    worker.postMessage({ type: 'rgba', buffer: pixels.data.buffer, width, height }, [pixels.data.buffer]);
  };
  if ('requestVideoFrameCallback' in video) {
    video.requestVideoFrameCallback(grab);
  } else {
    requestAnimationFrame(grab);
  }
}

start().catch((error) => showMessage('error', `The page could not start: ${error}`));
