// The browser side of the in-browser capture figure: the package's
// CaptureDecider over the frames in frames.bin (COUNT grey planes of
// WIDTH x HEIGHT), in the passes capture_native.c makes natively: each pass
// resets the decider and feeds every frame once; two passes unmeasured
// first, so the engine has compiled the module fully. Posts the per-frame
// time of each pass and the first pass's decisions to /report.
import { load } from '../folvex-image/index.js';

const query = new URLSearchParams(location.search);
const width = Number(query.get('width'));
const height = Number(query.get('height'));
const count = Number(query.get('count'));
const passes = Number(query.get('passes'));

function report(record) {
  return fetch('/report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(record) });
}

async function run() {
  const fx = await load();
  const version = fx.version;
  const bytes = new Uint8Array(await (await fetch('frames.bin')).arrayBuffer());
  const frameBytes = width * height;
  if (bytes.length !== frameBytes * count) throw new Error(`frames.bin has ${bytes.length} bytes, not ${count} frames`);
  const frames = Array.from({ length: count },
    (_, i) => ({ luma: bytes.subarray(i * frameBytes, (i + 1) * frameBytes), width, height, stride: width }));
  const decider = new fx.CaptureDecider();
  const perFrameSeconds = [];
  const decisions = [];
  for (let pass = -2; pass < passes; ++pass) {
    decider.reset();
    const start = performance.now();
    for (let i = 0; i < count; ++i) {
      const step = decider.next(frames[i]);
      if (pass === 0) decisions.push(step.decision);
    }
    if (pass >= 0) perFrameSeconds.push((performance.now() - start) / 1000 / count);
  }
  decider.dispose();
  fx.dispose();
  document.getElementById('state').textContent = 'Done.';
  await report({ type: 'result', version, perFrameSeconds, decisions, userAgent: navigator.userAgent });
}

run().catch((error) => report({ type: 'error', text: String(error && error.stack || error) }));
