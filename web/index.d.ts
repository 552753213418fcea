// folvex-image: document-capture judgement on camera frames in WebAssembly.
//
// Sizes are pixels, strides bytes (a plane's row stride defaults to its
// row's bytes). Bad arguments throw TypeError (wrong type, non-integer
// size) or RangeError (sizes, strides, short buffers, out of range), and
// nothing is written. A disposed object throws on use.

export type Bytes = Uint8Array | Uint8ClampedArray;

export interface LoadOptions {
  /** Where the .wasm is (default: beside index.js). */
  wasmUrl?: string | URL;
  /** Emscripten's hook: the URL of a file the module needs. */
  locateFile?: (path: string, base: string) => string;
  /** The .wasm's bytes, when the caller has them already. */
  wasmBinary?: ArrayBuffer | ArrayBufferView;
}

export interface BlurResult {
  /** The average sharp share is below 0.05. */
  blurred: boolean;
  /** The average of the four quadrant shares, 0 to 1. */
  sharpShare: number;
  /** Top-left, top-right, bottom-left, bottom-right. */
  quadrantShare: number[];
  edgeCount: number[];
  sharpEdgeCount: number[];
}

export interface Statistics {
  minimum: number;
  mean: number;
  maximum: number;
  deviation: number;
  /** Of |left - p| + |up - p| outside row 0 and column 0 (NaN mean and deviation when none). */
  gradientMinimum: number;
  gradientMean: number;
  gradientMaximum: number;
  gradientDeviation: number;
}

export interface Nv21Planes {
  /** width x height bytes. */
  luma: Uint8Array;
  /** height / 2 rows of width bytes: (V, U) pairs. */
  chroma: Uint8Array;
}

export interface GreyImage {
  data: Uint8Array;
  width: number;
  height: number;
}

export type CaptureRule = 'default' | 'motion' | 'signature';

export interface CaptureSettings {
  /** 'default' (today the motion rule), 'motion' or 'signature'. */
  rule?: CaptureRule;
  /** Signature rule: the distance that still counts as steady (default 5). */
  threshold?: number;
  /** Frames in a row that must be steady or still (the rule's default: 3 motion, 2 signature). */
  steadyFrames?: number;
}

/** A Y plane: I420, NV12 or NV21 luma. */
export interface LumaFrame {
  luma: Bytes;
  width: number;
  height: number;
  stride?: number;
}

/** A canvas's ImageData or the like: RGBA bytes; even width and height. */
export interface RgbaFrame {
  data: Bytes;
  width: number;
  height: number;
  stride?: number;
}

export type CaptureDecision = 'capture' | 'blurred' | 'moving' | 'same page' | 'not settled';

export interface CaptureStep {
  decision: CaptureDecision;
  /** Signature distance to the previous frame; null when the rule takes none. */
  distance: number | null;
  /** Frames in a row, ending here, steady (signature rule) or still (motion rule). */
  steady: number;
  sharpShare: number;
  blurred: boolean;
}

// A type only: the class comes from a loaded module (fx.CaptureDecider);
// index.js exports no such value.
declare class CaptureDecider {
  constructor(settings?: CaptureSettings);
  readonly settings: { rule: number; threshold: number; steadyFrames: number };
  next(frame: LumaFrame | RgbaFrame): CaptureStep;
  reset(): void;
  dispose(): void;
}
export type { CaptureDecider };

export interface Folvex {
  /** "MAJOR.MINOR.PATCH", the library's version. */
  readonly version: string;
  cpuFeatures(): { family: 'arm' | 'other'; features: number; simd: boolean };

  isBlurred(luma: Bytes, width: number, height: number, stride?: number): boolean;
  blur(luma: Bytes, width: number, height: number, stride?: number): BlurResult;
  statistics(grey: Bytes, width: number, height: number, stride?: number): Statistics;
  /** 16 counts: pixels of value 16k to 16k + 15 in the central crop. */
  bucketDistribution(grey: Bytes, width: number, height: number, stride?: number): Int32Array;
  /** 33 entries. */
  signature(grey: Bytes, width: number, height: number, stride?: number): Int32Array;
  /** Percent; both of one length. */
  signatureDistance(a: Int32Array, b: Int32Array): number;

  downsample(grey: Bytes, width: number, height: number, factor: number, stride?: number): GreyImage;
  /** width x height bytes; the one-pixel border is 0. */
  edgeBitmap(grey: Bytes, width: number, height: number, stride?: number): Uint8Array;

  /** NV21 frames: even width and height. ARGB8888 words are 0xAARRGGBB. */
  nv21ToArgb8888(luma: Bytes, chroma: Bytes, width: number, height: number, lumaStride?: number,
                 chromaStride?: number): Uint32Array;
  nv21ToArgb8888Half(luma: Bytes, chroma: Bytes, width: number, height: number, lumaStride?: number,
                     chromaStride?: number): Uint32Array;
  /** Two bytes a pixel, low byte first. */
  nv21ToRgb565(luma: Bytes, chroma: Bytes, width: number, height: number, lumaStride?: number,
               chromaStride?: number): Uint8Array;
  // To NV21: new planes, or written into `output` (Uint8Arrays of at least
  // width x height luma and half as many chroma bytes; its arrays are the
  // result), so a stream of frames allocates nothing.
  /** stride in bytes, a multiple of 4. */
  argb8888ToNv21(pixels: Uint32Array, width: number, height: number, stride?: number,
                 output?: Nv21Planes): Nv21Planes;
  rgb565ToNv21(pixels: Bytes, width: number, height: number, stride?: number, output?: Nv21Planes): Nv21Planes;
  /** A canvas's ImageData.data (alpha ignored). */
  rgbaToNv21(rgba: Bytes, width: number, height: number, stride?: number, output?: Nv21Planes): Nv21Planes;

  readonly CaptureDecider: typeof CaptureDecider;

  /** The module's memory bytes and its allocation count (never counts down). */
  memoryUse(): { bytes: number; allocations: number };
  /** Frees the module's buffers, workspace and deciders. */
  dispose(): void;
}

export declare function load(options?: LoadOptions): Promise<Folvex>;
