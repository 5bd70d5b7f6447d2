// Where an image of the composer or the transcript is loaded from: its own
// URL (a data URL from a paste, usually), else its local path turned into a
// loadable address by the desktop shell's file-source conversion, cached per
// path for the life of the page.
import { useEffect, useState } from "react";
import { isDesktopRuntime } from "../api/runtime";

export interface ImageReference {
  path?: string | null;
  url?: string | null;
  previewUrl?: string | null;
}

type FileSourceConversion = (path: string) => string | Promise<string>;

const sources = new Map<string, string>();

function trimmedPath(reference: ImageReference | null): string | null {
  const path = reference?.path?.trim() ?? "";
  return path.length > 0 ? path : null;
}

function directAddress(reference: ImageReference | null): string | null {
  return reference?.previewUrl || reference?.url || null;
}

/** The shell's file-source conversion, when this shell offers one. */
function fileSourceConversion(): FileSourceConversion | null {
  const internals = (window as unknown as { __ZAZAVA_INTERNALS__?: { convertFileSrc?: FileSourceConversion } }).__ZAZAVA_INTERNALS__;
  return typeof internals?.convertFileSrc === "function" ? internals.convertFileSrc.bind(internals) : null;
}

/** The loadable address of a local path; rejects when the shell cannot convert paths. */
export async function convertLocalImagePath(path: string): Promise<string> {
  const convert = isDesktopRuntime() ? fileSourceConversion() : null;
  if (convert === null) throw new Error("local image paths require the desktop runtime");
  return await convert(path);
}

/** The image decoded and drawn on a canvas of its own size; rejects where it cannot be. */
export async function drawImageOnCanvas(blob: Blob): Promise<{ canvas: HTMLCanvasElement; context: CanvasRenderingContext2D }> {
  if (typeof createImageBitmap !== "function") throw new Error("image conversion is not available");
  if (typeof document === "undefined") throw new Error("image conversion requires a document");
  const bitmap = await createImageBitmap(blob);
  if (!(bitmap.width > 0 && bitmap.height > 0)) throw new Error("image has invalid dimensions");
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("failed to create image conversion context");
  context.drawImage(bitmap, 0, 0);
  return { canvas, context };
}

/** Forgets the converted address of a path (after it failed to load). */
export function invalidateComposerImageSource(path: string | null | undefined): void {
  const trimmed = path?.trim() ?? "";
  if (trimmed.length > 0) sources.delete(trimmed);
}

/** The source known at once: the direct address, or a cached conversion. */
function immediateSource(reference: ImageReference | null): { src: string | null; needsConversion: string | null } {
  const direct = directAddress(reference);
  if (direct) return { src: direct, needsConversion: null };
  const path = trimmedPath(reference);
  if (path === null || !isDesktopRuntime()) return { src: null, needsConversion: null };
  const cached = sources.get(path);
  return cached !== undefined ? { src: cached, needsConversion: null } : { src: null, needsConversion: path };
}

/** The image's source, following changes of the reference; `enabled` false resolves nothing. */
export function useComposerImageSource(reference: ImageReference | null, enabled = true): { src: string | null; resolving: boolean } {
  const path = trimmedPath(reference);
  const direct = directAddress(reference);
  const [converted, setConverted] = useState<{ path: string; src: string | null } | null>(null);
  const immediate = enabled ? immediateSource(reference) : { src: null, needsConversion: null };
  const pending = immediate.needsConversion;
  useEffect(() => {
    if (pending === null) return undefined;
    let current = true;
    convertLocalImagePath(pending)
      .then((src) => {
        sources.set(pending, src);
        if (current) setConverted({ path: pending, src });
      })
      .catch(() => {
        if (current) setConverted({ path: pending, src: null });
      });
    return () => {
      current = false;
    };
  }, [pending, direct]);
  if (!enabled) return { src: null, resolving: false };
  if (immediate.src !== null || pending === null) return { src: immediate.src, resolving: false };
  if (converted?.path === path) return { src: converted.src, resolving: false };
  return { src: null, resolving: true };
}
