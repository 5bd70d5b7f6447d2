// Copying an image to the clipboard: through the desktop shell, or, in a
// browser preview of the front end, through the web clipboard as one PNG.
import { copyImageToClipboard } from "../api/command_table";
import { isDesktopRuntime } from "../api/runtime";
import { convertLocalImagePath, drawImageOnCanvas, type ImageReference } from "./image_source";

export async function copyImage(reference: ImageReference): Promise<void> {
  const path = reference.path?.trim() || null;
  const url = reference.url?.trim() || null;
  if (isDesktopRuntime()) {
    await copyImageToClipboard({ request: { path, url } });
    return;
  }
  await copyImageWithWebClipboard(path, url);
}

async function copyImageWithWebClipboard(path: string | null, url: string | null): Promise<void> {
  if (typeof navigator.clipboard?.write !== "function") throw new Error("system image clipboard is not available");
  if (typeof ClipboardItem === "undefined") throw new Error("ClipboardItem is not available");
  let address = url;
  if (address === null) {
    if (path === null) throw new Error("image source is empty");
    address = await convertLocalImagePath(path);
  }
  const response = await fetch(address);
  if (!response.ok) throw new Error(`failed to read image: ${response.status}`);
  const blob = await response.blob();
  if (!blob.type.startsWith("image/")) throw new Error("clipboard source is not an image");
  const png = blob.type === "image/png" ? blob : await reencodeAsPng(blob);
  await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
}

async function reencodeAsPng(blob: Blob): Promise<Blob> {
  const { canvas } = await drawImageOnCanvas(blob);
  return await new Promise<Blob>((resolve, reject) => canvas.toBlob((png) => (png ? resolve(png) : reject(new Error("failed to encode image as PNG"))), "image/png"));
}
