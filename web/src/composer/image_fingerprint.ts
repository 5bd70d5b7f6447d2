// Telling pasted images apart: the same picture twice on the clipboard (as
// an item file and as a file-list entry, say) is taken once.
import { drawImageOnCanvas } from "./image_source";

const FNV_OFFSET_BASIS = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

/** Two FNV-1a style accumulators, for runtimes without SHA-256. */
export function fallbackDigest(bytes: Uint8Array): string {
  let first = FNV_OFFSET_BASIS;
  let second = (FNV_PRIME ^ bytes.length) >>> 0;
  bytes.forEach((byte, index) => {
    first = Math.imul(first ^ byte, FNV_PRIME) >>> 0;
    second = Math.imul(second ^ (byte + index), FNV_PRIME) >>> 0;
  });
  const hex = (value: number) => value.toString(16).padStart(8, "0");
  return `${hex(first)}${hex(second)}-${bytes.length}`;
}

export async function digestBytes(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return fallbackDigest(bytes);
  const digest = await subtle.digest("SHA-256", bytes);
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

async function pixels(dataUrl: string): Promise<{ width: number; height: number; data: Uint8Array<ArrayBuffer> } | null> {
  try {
    const { canvas, context } = await drawImageOnCanvas(await (await fetch(dataUrl)).blob());
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, data: new Uint8Array(image.data.buffer) };
  } catch {
    return null;
  }
}

/** "pixels:WxH:" + the digest of the decoded RGBA pixels, else "data:" + the digest of the data URL. */
export async function imageFingerprint(dataUrl: string): Promise<string> {
  const decoded = await pixels(dataUrl);
  if (decoded) return `pixels:${decoded.width}x${decoded.height}:${await digestBytes(decoded.data)}`;
  return `data:${await digestBytes(new TextEncoder().encode(dataUrl))}`;
}
