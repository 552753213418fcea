// A page's use of folvex-image as the README shows it, for the type checker
// (tsc --strict --noEmit, never run): every export of index.d.ts in use. The
// calls a caller must not be able to write are marked @ts-expect-error, so
// a declaration that loosens (to `any`, or a wider type) fails the check too.
import { load } from 'folvex-image';
import * as folvexImage from 'folvex-image';
import type {
  BlurResult, Bytes, CaptureDecider, CaptureDecision, CaptureRule, CaptureSettings, CaptureStep, Folvex,
  GreyImage, LoadOptions, LumaFrame, Nv21Planes, RgbaFrame, Statistics,
} from 'folvex-image';

// index.js exports load and nothing else: a declared value more is a
// name that type-checks and then fails to import.
export const values: Record<keyof typeof folvexImage, true> = { load: true };

function keepPage(page: ImageData, number: number): void {
  console.log(number, page.width, page.height);
}

const options: LoadOptions = { wasmUrl: new URL('./folvex_module.wasm', import.meta.url) };
const fx: Folvex = await load(options);
await load({ locateFile: (path: string, base: string) => new URL(path, base).href });
await load({ wasmBinary: new Uint8Array(8) });
const version: string = fx.version;
const cpu: { family: 'arm' | 'other'; features: number; simd: boolean } = fx.cpuFeatures();
console.log(version, cpu.simd);

// A canvas's ImageData, or a camera frame's Y plane with its stride.
const canvas = document.createElement('canvas');
const context = canvas.getContext('2d');
if (context === null) throw new Error('no 2d context');
const image = context.getImageData(0, 0, canvas.width, canvas.height);
const { width, height } = image;
const stride = width + 64;
const yPlane: Bytes = new Uint8Array(stride * height);

const rule: CaptureRule = 'signature';
const settings: CaptureSettings = { rule, threshold: 5, steadyFrames: 2 };
const decider: CaptureDecider = new fx.CaptureDecider(settings);
const rgbaFrame: RgbaFrame = image;
const lumaFrame: LumaFrame = { luma: yPlane, width, height, stride };
let pages = 0;
for (const frame of [rgbaFrame, lumaFrame]) {
  const step: CaptureStep = decider.next(frame);
  const decision: CaptureDecision = step.decision;
  switch (decision) {
    case 'capture': keepPage(image, ++pages); break;
    case 'blurred': case 'moving': case 'same page': case 'not settled': break;
    default: { const none: never = decision; throw new Error(none); }
  }
  const distance: number | null = step.distance;
  const judged: [number, number, boolean] = [step.steady, step.sharpShare, step.blurred];
  console.log(distance ?? 'no distance', judged);
}
const used: { rule: number; threshold: number; steadyFrames: number } = decider.settings;
console.log(used);
decider.reset();
decider.dispose();
new fx.CaptureDecider().dispose();

const blurred: boolean = fx.isBlurred(yPlane, width, height, stride);
const blur: BlurResult = fx.blur(yPlane, width, height, stride);
const counts: number[] = [...blur.quadrantShare, ...blur.edgeCount, ...blur.sharpEdgeCount];
const statistics: Statistics = fx.statistics(image.data, width, height, width * 4);
const spread: number = statistics.deviation + statistics.gradientDeviation;
const buckets: Int32Array = fx.bucketDistribution(yPlane, width, height, stride);
const signature: Int32Array = fx.signature(yPlane, width, height, stride);
const percent: number = fx.signatureDistance(signature, fx.signature(yPlane, width, height));
const small: GreyImage = fx.downsample(yPlane, width, height, 4, stride);
const edges: Uint8Array = fx.edgeBitmap(small.data, small.width, small.height);
console.log(blurred, blur.blurred, blur.sharpShare, counts, spread, buckets, percent, edges);

const nv21: Nv21Planes = fx.rgbaToNv21(image.data, width, height);
const argb: Uint32Array = fx.nv21ToArgb8888(nv21.luma, nv21.chroma, width, height, width, width);
const half: Uint32Array = fx.nv21ToArgb8888Half(nv21.luma, nv21.chroma, width, height);
const rgb565: Uint8Array = fx.nv21ToRgb565(nv21.luma, nv21.chroma, width, height);
const back: Nv21Planes[] = [fx.argb8888ToNv21(argb, width, height, width * 4), fx.rgb565ToNv21(rgb565, width, height)];
console.log(half, back);

const use: { bytes: number; allocations: number } = fx.memoryUse();
console.log(use.bytes, use.allocations);

// What the declarations refuse.
// @ts-expect-error a width is a number
fx.isBlurred(yPlane, String(width), height);
// @ts-expect-error a plane is bytes, not a list of numbers
fx.blur([0, 1, 2, 3], 2, 2);
// @ts-expect-error ARGB8888 pixels are words
fx.argb8888ToNv21(nv21.luma, width, height);
// @ts-expect-error signatures are Int32Array
fx.signatureDistance([1, 2, 3], signature);
// @ts-expect-error the rules are named
new fx.CaptureDecider({ rule: 2 });
// @ts-expect-error a frame has its size
decider.next({ luma: yPlane });
// @ts-expect-error the decisions are the tool's names
const taken: CaptureDecision = 'captured';
// @ts-expect-error the distance is null under the motion rule
const always: number = decider.next(lumaFrame).distance;
// @ts-expect-error the options are an object
await load('folvex_module.wasm');
console.log(taken, always);

fx.dispose();
