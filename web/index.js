// folvex-image: the library's jobs on typed arrays, in a WebAssembly module.
//
// Every job copies its input into buffers of the module that are kept per
// role and grown only for a larger frame, so a stream of frames of one size
// allocates nothing after the first. Arguments are checked here, before
// anything is copied or written: a wrong type throws TypeError, a wrong size,
// stride or length RangeError, each naming the argument.
import createFolvexModule from './folvex_module.mjs';

const isNode = typeof process === 'object' && process !== null && typeof process.versions?.node === 'string';
const WASM_FILE = 'folvex_module.wasm';
const MAX_INT32 = 0x7fffffff;

// Capture rules by name, as the tool's --rule names them.
const RULES = { default: 0, signature: 1, motion: 2 };

// Byte offsets of the C structures (folvex_web.c asserts them).
const STEP = { capture: 0, reason: 4, hasDistance: 8, distance: 12, steady: 16, pageDistance: 20, blur: 24 };
const BLUR = { blurred: 0, sharpShare: 4, quadrantShare: 8, edgeCount: 24, sharpEdgeCount: 40 };

// ---- Argument checks --------------------------------------------------------

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'object') return value.constructor?.name ?? 'an object';
  return typeof value === 'string' ? `"${value}"` : String(value);
}

function integer(name, value) {
  if (typeof value !== 'number' || !Number.isInteger(value)) {
    throw new TypeError(`${name} must be an integer, got ${describe(value)}`);
  }
  return value;
}

function size(name, value) {
  integer(name, value);
  if (value < 1 || value > MAX_INT32) throw new RangeError(`${name} must be from 1 to ${MAX_INT32}, got ${value}`);
  return value;
}

function frameSize(width, height, { even = false } = {}) {
  size('width', width);
  size('height', height);
  if (width * height > MAX_INT32) {
    throw new RangeError(`width x height must be at most ${MAX_INT32} pixels, got ${width} x ${height}`);
  }
  if (even && (width % 2 !== 0 || height % 2 !== 0)) {
    throw new RangeError(`width and height must be even, got ${width} x ${height}`);
  }
}

function bytes(name, data) {
  if (!(data instanceof Uint8Array || data instanceof Uint8ClampedArray)) {
    throw new TypeError(`${name} must be a Uint8Array or Uint8ClampedArray, got ${describe(data)}`);
  }
  return data;
}

function words(name, data) {
  if (!(data instanceof Uint32Array)) throw new TypeError(`${name} must be a Uint32Array, got ${describe(data)}`);
  return data;
}

// A plane of `rows` rows of `rowBytes` bytes in `data` at `stride` (bytes;
// undefined: rowBytes): the stride it takes and the bytes it reaches.
function plane(name, data, rowBytes, rows, stride, strideName, { wordStride = false } = {}) {
  if (stride === undefined) {
    stride = rowBytes;
  } else {
    integer(strideName, stride);
    if (stride < rowBytes) {
      throw new RangeError(`${strideName} must be at least a row's ${rowBytes} bytes, got ${stride}`);
    }
    if (stride > MAX_INT32) throw new RangeError(`${strideName} must be at most ${MAX_INT32}, got ${stride}`);
    if (wordStride && stride % 4 !== 0) throw new RangeError(`${strideName} must be a multiple of 4, got ${stride}`);
  }
  const reach = (rows - 1) * stride + rowBytes;
  if (data.byteLength < reach) {
    throw new RangeError(`${name} is too short: ${rows} rows of ${rowBytes} bytes at stride ${stride} reach ` +
                         `${reach} bytes, it has ${data.byteLength}`);
  }
  return { stride, reach };
}

function signatureArray(name, data) {
  if (!(data instanceof Int32Array)) throw new TypeError(`${name} must be an Int32Array, got ${describe(data)}`);
  if (data.length < 1) throw new RangeError(`${name} must not be empty`);
  return data;
}

// ---- Loading ----------------------------------------------------------------

// The module's settings for emscripten's loader: under node the .wasm's
// bytes read here (its loader would fetch), in a page its URL.
async function moduleSettings(options) {
  const { wasmBinary, wasmUrl, locateFile } = options;
  if (wasmBinary !== undefined) {
    if (!(wasmBinary instanceof ArrayBuffer || ArrayBuffer.isView(wasmBinary))) {
      throw new TypeError(`options.wasmBinary must be an ArrayBuffer or a typed array, got ${describe(wasmBinary)}`);
    }
    return { wasmBinary };
  }
  if (locateFile !== undefined && typeof locateFile !== 'function') {
    throw new TypeError(`options.locateFile must be a function, got ${describe(locateFile)}`);
  }
  if (wasmUrl !== undefined && typeof wasmUrl !== 'string' && !(wasmUrl instanceof URL)) {
    throw new TypeError(`options.wasmUrl must be a string or a URL, got ${describe(wasmUrl)}`);
  }
  const base = new URL('.', import.meta.url).href;
  const where = (path) => String(wasmUrl ?? (locateFile ? locateFile(path, base) : new URL(path, base)));
  if (isNode) {
    const { readFile } = await import('node:fs/promises');
    return { wasmBinary: await readFile(new URL(where(WASM_FILE), import.meta.url)) };
  }
  return { locateFile: (path) => (path === WASM_FILE ? where(path) : new URL(path, base).href) };
}

/**
 * Loads the module. options: { wasmUrl, locateFile(path, base), wasmBinary },
 * all optional: by default the .wasm beside this file.
 */
export async function load(options = {}) {
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`options must be an object, got ${describe(options)}`);
  }
  const module = await createFolvexModule(await moduleSettings(options));
  return new Folvex(module.asm);
}

// ---- The module -------------------------------------------------------------

// The module's memory and allocations, shared by the object and its deciders.
class Heap {
  constructor(exports) {
    this.x = exports;
    this.buffers = new Map(); // role -> { pointer, bytes }
    this.owned = new Set();   // every pointer allocated here, for dispose
    this.disposed = false;
    this.view = null;
  }

  alive(what) {
    if (this.disposed) throw new Error(`${what} is disposed`);
  }

  views() {
    const buffer = this.x.memory.buffer;
    if (this.view === null || this.view.buffer !== buffer) {
      this.view = {
        buffer,
        u8: new Uint8Array(buffer),
        i32: new Int32Array(buffer),
        u32: new Uint32Array(buffer),
        f32: new Float32Array(buffer),
      };
    }
    return this.view;
  }

  allocate(bytes, alignment = 16) {
    const pointer = this.x.folvex_web_alloc(bytes, alignment) >>> 0;
    if (pointer === 0) throw new RangeError(`the module has no room for ${bytes} more bytes`);
    this.owned.add(pointer);
    return pointer;
  }

  release(pointer) {
    if (this.owned.delete(pointer)) this.x.folvex_web_free(pointer);
  }

  // The buffer of a role with room for `bytes`: the one from before when it
  // is large enough.
  buffer(role, bytes) {
    const held = this.buffers.get(role);
    if (held !== undefined && held.bytes >= bytes) return held.pointer;
    if (held !== undefined) this.release(held.pointer);
    const pointer = this.allocate(Math.max(bytes, 64), 64);
    this.buffers.set(role, { pointer, bytes: Math.max(bytes, 64) });
    return pointer;
  }

  // Copies the first `reach` bytes of a typed array into the role's buffer.
  copyIn(role, data, reach) {
    const pointer = this.buffer(role, reach);
    this.views().u8.set(new Uint8Array(data.buffer, data.byteOffset, reach), pointer);
    return pointer;
  }

  // Copies bytes begin .. end - 1 of a typed array to the same offsets of
  // the role's buffer, which has room for `reach` bytes: for jobs that read
  // only part of a plane (its other bytes are never read).
  copyRange(role, data, reach, begin, end) {
    const pointer = this.buffer(role, reach);
    if (end > begin) this.views().u8.set(new Uint8Array(data.buffer, data.byteOffset + begin, end - begin), pointer + begin);
    return pointer;
  }

  string(pointer) {
    const u8 = this.views().u8;
    let end = pointer;
    while (u8[end] !== 0) ++end;
    let text = '';
    for (let i = pointer; i < end; ++i) text += String.fromCharCode(u8[i]);
    return text;
  }

  dispose() {
    for (const pointer of this.owned) this.x.folvex_web_free(pointer);
    this.owned.clear();
    this.buffers.clear();
    this.disposed = true;
  }
}

class Folvex {
  #heap;
  #x;
  #result;
  #workspace;
  #deciders = new Set();

  constructor(exports) {
    const heap = new Heap(exports);
    this.#heap = heap;
    this.#x = exports;
    // Results, settings and out-pointers of every call.
    this.#result = heap.allocate(512, 16);
    const room = exports.folvex_workspace_size() >>> 0;
    const memory = heap.allocate(room, exports.folvex_workspace_alignment() >>> 0);
    this.#check(exports.folvex_workspace_init(memory, room, this.#result), 'folvex_workspace_init');
    this.#workspace = heap.views().u32[this.#result >> 2];
    this.version = heap.string(exports.folvex_version());
    const reasons = [0, 1, 2, 3, 4].map((r) => heap.string(exports.folvex_capture_reason_string(r)));
    const fx = this;

    /** The capture decision over a sequence of frames, one next() a frame. */
    this.CaptureDecider = class CaptureDecider {
      #capture;
      #disposed = false;

      constructor(settings = {}) {
        heap.alive('the module');
        const s = fx.#captureSettings(settings);
        const room = exports.folvex_capture_size() >>> 0;
        const memory = heap.allocate(room, exports.folvex_capture_alignment() >>> 0);
        const i32 = heap.views().i32;
        const at = fx.#result >> 2;
        i32[at + 4] = s.rule;
        i32[at + 5] = s.threshold;
        i32[at + 6] = s.steadyFrames;
        const status = exports.folvex_capture_init(memory, room, fx.#result + 16, fx.#result);
        if (status !== 0) heap.release(memory);
        fx.#check(status, 'folvex_capture_init');
        this.#capture = heap.views().u32[at];
        this.settings = s;
        fx.#deciders.add(this);
      }

      #alive() {
        heap.alive('the module');
        if (this.#disposed) throw new Error('the CaptureDecider is disposed');
      }

      /**
       * The next frame: { luma, width, height, stride? } (a Y plane) or an
       * ImageData-like { data (RGBA bytes), width, height }.
       */
      next(frame) {
        this.#alive();
        if (frame === null || typeof frame !== 'object') {
          throw new TypeError(`frame must be an object, got ${describe(frame)}`);
        }
        const { width, height } = frame;
        let luma;
        let stride;
        let reach;
        if (frame.luma === undefined && frame.data !== undefined) {
          bytes('frame.data', frame.data);
          frameSize(width, height, { even: true });
          const rgba = plane('frame.data', frame.data, width * 4, height, frame.stride, 'frame.stride');
          luma = fx.#rgbaToLuma(frame.data, rgba, width, height);
          stride = width;
          reach = width * height;
        } else {
          bytes('frame.luma', frame.luma);
          frameSize(width, height);
          ({ stride, reach } = plane('frame.luma', frame.luma, width, height, frame.stride, 'frame.stride'));
          luma = heap.copyIn('in', frame.luma, reach);
        }
        const step = fx.#result;
        fx.#check(exports.folvex_capture_feed(this.#capture, fx.#workspace, luma, stride, reach, width, height, step),
                  'folvex_capture_feed');
        const { i32, f32 } = heap.views();
        const at = step >> 2;
        const reason = i32[at + STEP.reason / 4];
        return {
          decision: reasons[reason] ?? 'unknown',
          distance: i32[at + STEP.hasDistance / 4] !== 0 ? i32[at + STEP.distance / 4] : null,
          steady: i32[at + STEP.steady / 4],
          sharpShare: f32[at + (STEP.blur + BLUR.sharpShare) / 4],
          blurred: i32[at + (STEP.blur + BLUR.blurred) / 4] !== 0,
        };
      }

      /** Starts the sequence again; the settings stay. */
      reset() {
        this.#alive();
        fx.#check(exports.folvex_capture_reset(this.#capture), 'folvex_capture_reset');
      }

      dispose() {
        if (this.#disposed || heap.disposed) return;
        heap.release(this.#capture);
        this.#disposed = true;
        fx.#deciders.delete(this);
      }
    };
  }

  #check(status, call) {
    if (status !== 0) {
      throw new Error(`${call} failed: ${this.#heap.string(this.#x.folvex_status_string(status))}`);
    }
  }

  #alive() {
    this.#heap.alive('the module');
  }

  #captureSettings(settings) {
    if (settings === null || typeof settings !== 'object') {
      throw new TypeError(`settings must be an object, got ${describe(settings)}`);
    }
    const { rule = 'default', threshold, steadyFrames } = settings;
    if (typeof rule !== 'string') throw new TypeError(`settings.rule must be a string, got ${describe(rule)}`);
    if (!Object.hasOwn(RULES, rule)) {
      throw new RangeError(`settings.rule must be one of ${Object.keys(RULES).join(', ')}, got "${rule}"`);
    }
    const at = this.#result;
    this.#check(this.#x.folvex_capture_rule_settings(RULES[rule], at), 'folvex_capture_rule_settings');
    const i32 = this.#heap.views().i32;
    const count = (name, value, fallback) => {
      if (value === undefined) return fallback;
      integer(name, value);
      if (value < 0 || value > MAX_INT32) throw new RangeError(`${name} must be from 0 to ${MAX_INT32}, got ${value}`);
      return value;
    };
    return {
      rule: RULES[rule],
      threshold: count('settings.threshold', threshold, i32[(at >> 2) + 1]),
      steadyFrames: count('settings.steadyFrames', steadyFrames, i32[(at >> 2) + 2]),
    };
  }

  // The luma plane (width bytes a row, in the module) of an RGBA frame.
  #rgbaToLuma(data, rgba, width, height) {
    const heap = this.#heap;
    const input = heap.copyIn('rgba', data, rgba.reach);
    const luma = heap.buffer('luma', width * height);
    const chroma = heap.buffer('chroma', (width * height) / 2);
    this.#check(this.#x.folvex_rgba_to_nv21(input, rgba.stride, rgba.reach, width, height, luma, width,
                                            width * height, chroma, width, (width * height) / 2),
                'folvex_rgba_to_nv21');
    return luma;
  }

  // A grey plane copied in: [pointer, stride, reach].
  #grey(name, data, width, height, stride, role = 'in') {
    bytes(name, data);
    frameSize(width, height);
    const p = plane(name, data, width, height, stride, 'stride');
    return [this.#heap.copyIn(role, data, p.reach), p.stride, p.reach];
  }

  // A grey plane of which a job reads only the rectangle window(width,
  // height) gives (left, top, width, height at the result area): only the
  // rows it spans are copied in. [pointer, stride, reach]
  #greyWindow(name, data, width, height, stride, window) {
    bytes(name, data);
    frameSize(width, height);
    const p = plane(name, data, width, height, stride, 'stride');
    window(width, height, this.#result);
    const i32 = this.#heap.views().i32;
    const [left, top, w, h] = i32.subarray(this.#result >> 2, (this.#result >> 2) + 4);
    const begin = top * p.stride + left;
    const end = w > 0 && h > 0 ? (top + h - 1) * p.stride + left + w : begin;
    return [this.#heap.copyRange('in', data, p.reach, begin, end), p.stride, p.reach];
  }

  #blurResult(at) {
    const { i32, f32 } = this.#heap.views();
    const i = at >> 2;
    const four = (view, offset) => Array.from(view.subarray(i + offset / 4, i + offset / 4 + 4));
    return {
      blurred: i32[i] !== 0,
      sharpShare: f32[i + BLUR.sharpShare / 4],
      quadrantShare: four(f32, BLUR.quadrantShare),
      edgeCount: four(i32, BLUR.edgeCount),
      sharpEdgeCount: four(i32, BLUR.sharpEdgeCount),
    };
  }

  /**
   * Processor and build facts: { family, features, simd }. In WebAssembly
   * the family is 'other' and the ARM feature word 0; simd says whether the
   * module's kernels use 128-bit SIMD.
   */
  cpuFeatures() {
    this.#alive();
    const x = this.#x;
    return {
      family: x.folvex_cpu_family() === 1 ? 'arm' : 'other',
      features: x.folvex_cpu_features() >>> 0,
      simd: x.folvex_web_simd() === 1,
    };
  }

  /** The blur verdict with its shares and counts. */
  blur(luma, width, height, stride) {
    this.#alive();
    const [p, s, reach] = this.#greyWindow('luma', luma, width, height, stride, this.#x.folvex_web_blur_window);
    this.#check(this.#x.folvex_blur(this.#workspace, p, s, reach, width, height, this.#result), 'folvex_blur');
    return this.#blurResult(this.#result);
  }

  isBlurred(luma, width, height, stride) {
    return this.blur(luma, width, height, stride).blurred;
  }

  /** The eight statistics of a grey plane and of its gradient. */
  statistics(grey, width, height, stride) {
    this.#alive();
    const [p, s, reach] = this.#grey('grey', grey, width, height, stride);
    this.#check(this.#x.folvex_statistics(p, s, reach, width, height, this.#result), 'folvex_statistics');
    const v = this.#heap.views().f32.subarray(this.#result >> 2, (this.#result >> 2) + 8);
    return {
      minimum: v[0], mean: v[1], maximum: v[2], deviation: v[3],
      gradientMinimum: v[4], gradientMean: v[5], gradientMaximum: v[6], gradientDeviation: v[7],
    };
  }

  /** The 16 brightness bucket counts of the central crop. */
  bucketDistribution(grey, width, height, stride) {
    this.#alive();
    const [p, s, reach] = this.#greyWindow('grey', grey, width, height, stride, this.#x.folvex_scene_crop);
    this.#check(this.#x.folvex_bucket_distribution(this.#workspace, p, s, reach, width, height, this.#result),
                'folvex_bucket_distribution');
    return this.#heap.views().i32.slice(this.#result >> 2, (this.#result >> 2) + 16);
  }

  /** The 33-entry scene signature of a grey plane. */
  signature(grey, width, height, stride) {
    this.#alive();
    const [p, s, reach] = this.#greyWindow('grey', grey, width, height, stride, this.#x.folvex_scene_crop);
    const x = this.#x;
    this.#check(x.folvex_bucket_distribution(this.#workspace, p, s, reach, width, height, this.#result),
                'folvex_bucket_distribution');
    this.#check(x.folvex_signature(this.#workspace, width, height, this.#result), 'folvex_signature');
    return this.#heap.views().i32.slice(this.#result >> 2, (this.#result >> 2) + 33);
  }

  /** The distance in percent of two signatures of one length. */
  signatureDistance(a, b) {
    this.#alive();
    signatureArray('a', a);
    signatureArray('b', b);
    if (a.length !== b.length) throw new RangeError(`a and b must have one length, got ${a.length} and ${b.length}`);
    const heap = this.#heap;
    const pa = heap.copyIn('in', a, a.byteLength);
    const pb = heap.copyIn('in2', b, b.byteLength);
    this.#check(this.#x.folvex_signature_distance(pa, pb, a.length, this.#result), 'folvex_signature_distance');
    return heap.views().i32[this.#result >> 2];
  }

  /** Each factor x factor block averaged: { data, width, height }. */
  downsample(grey, width, height, factor, stride) {
    this.#alive();
    bytes('grey', grey);
    frameSize(width, height);
    size('factor', factor);
    const x = this.#x;
    const w = x.folvex_downsampled_size(width, factor);
    const h = x.folvex_downsampled_size(height, factor);
    const [p, s, reach] = this.#grey('grey', grey, width, height, stride);
    const out = this.#heap.buffer('out', w * h);
    this.#check(x.folvex_downsample(p, s, reach, width, height, factor, out, w, w * h), 'folvex_downsample');
    return { data: this.#heap.views().u8.slice(out, out + w * h), width: w, height: h };
  }

  /** The normalised edge bitmap (border pixels 0), width x height bytes. */
  edgeBitmap(grey, width, height, stride) {
    this.#alive();
    const [p, s, reach] = this.#grey('grey', grey, width, height, stride);
    const n = width * height;
    const out = this.#heap.buffer('out', n);
    this.#heap.views().u8.fill(0, out, out + n);
    this.#check(this.#x.folvex_edge_bitmap(p, s, reach, width, height, out, width, n), 'folvex_edge_bitmap');
    return this.#heap.views().u8.slice(out, out + n);
  }

  // An NV21 frame's planes copied in.
  #nv21(luma, chroma, width, height, lumaStride, chromaStride) {
    bytes('luma', luma);
    bytes('chroma', chroma);
    frameSize(width, height, { even: true });
    const y = plane('luma', luma, width, height, lumaStride, 'lumaStride');
    const vu = plane('chroma', chroma, width, height / 2, chromaStride, 'chromaStride');
    return [this.#heap.copyIn('in', luma, y.reach), y.stride, y.reach,
            this.#heap.copyIn('in2', chroma, vu.reach), vu.stride, vu.reach];
  }

  // A conversion from NV21 to `perPixel` bytes a pixel, at half size or
  // full size: the output's bytes, dense.
  #fromNv21(call, perPixel, half, [luma, chroma, width, height, lumaStride, chromaStride]) {
    this.#alive();
    const planes = this.#nv21(luma, chroma, width, height, lumaStride, chromaStride);
    const rowBytes = perPixel * (half ? width / 2 : width);
    const n = rowBytes * (half ? height / 2 : height);
    const out = this.#heap.buffer('out', n);
    this.#check(this.#x[call](...planes, width, height, out, rowBytes, n), call);
    return this.#heap.views().u8.slice(out, out + n);
  }

  /** NV21 to ARGB8888 words (0xAARRGGBB), width x height. */
  nv21ToArgb8888(...frame) {
    return new Uint32Array(this.#fromNv21('folvex_nv21_to_argb8888', 4, false, frame).buffer);
  }

  /** NV21 to ARGB8888 at half size, (width / 2) x (height / 2) words. */
  nv21ToArgb8888Half(...frame) {
    return new Uint32Array(this.#fromNv21('folvex_nv21_to_argb8888_half', 4, true, frame).buffer);
  }

  /** NV21 to RGB565, two bytes a pixel, low byte first. */
  nv21ToRgb565(...frame) {
    return this.#fromNv21('folvex_nv21_to_rgb565', 2, false, frame);
  }

  // A conversion to NV21 of `perPixel` bytes a pixel from `data`, checked
  // by `type` (ARGB8888 words: a stride of whole words): { luma, chroma },
  // new arrays or the caller's `output` ones. A frame stream passes output:
  // a new array of a frame's size costs more than the conversion's copies.
  #toNv21(call, name, type, perPixel, data, width, height, stride, output) {
    this.#alive();
    type(name, data);
    frameSize(width, height, { even: true });
    const p = plane(name, data, perPixel * width, height, stride, 'stride', { wordStride: type === words });
    const n = width * height;
    if (output !== undefined) {
      if (output === null || typeof output !== 'object') {
        throw new TypeError(`output must be an object, got ${describe(output)}`);
      }
      for (const [part, length] of [['luma', n], ['chroma', n / 2]]) {
        const array = output[part];
        if (!(array instanceof Uint8Array)) {
          throw new TypeError(`output.${part} must be a Uint8Array, got ${describe(array)}`);
        }
        if (array.length < length) {
          throw new RangeError(`output.${part} is too short: it needs ${length} bytes, it has ${array.length}`);
        }
      }
    }
    const heap = this.#heap;
    const input = heap.copyIn('in', data, p.reach);
    const luma = heap.buffer('luma', n);
    const chroma = heap.buffer('chroma', n / 2);
    this.#check(this.#x[call](input, p.stride, p.reach, width, height, luma, width, n, chroma, width, n / 2), call);
    const u8 = heap.views().u8;
    if (output === undefined) return { luma: u8.slice(luma, luma + n), chroma: u8.slice(chroma, chroma + n / 2) };
    output.luma.set(u8.subarray(luma, luma + n));
    output.chroma.set(u8.subarray(chroma, chroma + n / 2));
    return { luma: output.luma, chroma: output.chroma };
  }

  /** ARGB8888 words (alpha ignored; stride in bytes) to NV21 planes. */
  argb8888ToNv21(pixels, width, height, stride, output) {
    return this.#toNv21('folvex_argb8888_to_nv21', 'pixels', words, 4, pixels, width, height, stride, output);
  }

  /** RGB565 bytes (low byte first) to NV21 planes. */
  rgb565ToNv21(pixels, width, height, stride, output) {
    return this.#toNv21('folvex_rgb565_to_nv21', 'pixels', bytes, 2, pixels, width, height, stride, output);
  }

  /** RGBA bytes (a canvas's ImageData.data; alpha ignored) to NV21 planes. */
  rgbaToNv21(rgba, width, height, stride, output) {
    return this.#toNv21('folvex_rgba_to_nv21', 'rgba', bytes, 4, rgba, width, height, stride, output);
  }

  /** The module's memory and allocation count, to see that frames reuse buffers. */
  memoryUse() {
    this.#alive();
    return { bytes: this.#x.memory.buffer.byteLength, allocations: this.#x.folvex_web_allocations() >>> 0 };
  }

  /** Frees every buffer, the workspace and every decider; the object is then unusable. */
  dispose() {
    if (this.#heap.disposed) return;
    for (const decider of [...this.#deciders]) decider.dispose();
    this.#heap.dispose();
  }
}
