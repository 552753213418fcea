// What the web package's tests share: the package under test and the host
// library's answers (scripts/test-stages/web.sh makes both).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(new URL('../..', import.meta.url).pathname);
export const packageDir = resolve(process.env.FOLVEX_WEB_PACKAGE ?? join(root, 'build/web/folvex-image'));
export const referenceDir = resolve(process.env.FOLVEX_WEB_REFERENCE ?? join(root, 'build/web/reference'));

export const { load } = await import(pathToFileURL(join(packageDir, 'index.js')).href);

export function referenceFile(name) {
  const b = readFileSync(join(referenceDir, name));
  return new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
}

export function referenceJson(name) {
  return JSON.parse(readFileSync(join(referenceDir, name), 'utf8'));
}

// A float32 result as the host wrote it (shortest form, null for NaN).
export function asFloat32(value) {
  return value === null ? NaN : Math.fround(value);
}
