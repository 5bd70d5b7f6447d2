// Opening files and addresses with the user's programs through the shell's
// opener. Local paths go to the native side only in absolute form and without
// control characters; the native command checks the path again before it
// hands it to the system opener.
import { invokeCommand, isDesktopRuntime } from "./runtime";

/** An absolute POSIX or drive path without control characters, else null. */
export function checkedLocalPath(path: string): string | null {
  const trimmed = path.trim();
  // eslint-disable-next-line no-control-regex
  if (trimmed.length === 0 || /[\u0000-\u001f\u007f]/.test(trimmed)) return null;
  const absolute = (trimmed.startsWith("/") && !trimmed.startsWith("//")) || /^[A-Za-z]:[\\/]/.test(trimmed);
  return absolute ? trimmed : null;
}

export async function openLocalPath(path: string): Promise<boolean> {
  const checked = checkedLocalPath(path);
  if (checked === null || !isDesktopRuntime()) return false;
  await invokeCommand("plugin:opener|open_path", { path: checked });
  return true;
}

export async function revealLocalPath(path: string): Promise<boolean> {
  const checked = checkedLocalPath(path);
  if (checked === null || !isDesktopRuntime()) return false;
  await invokeCommand("plugin:opener|reveal_item_in_dir", { path: checked });
  return true;
}

export async function openExternalUrl(url: string): Promise<boolean> {
  if (!isDesktopRuntime()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return true;
  }
  await invokeCommand("plugin:opener|open_url", { url });
  return true;
}

export async function writeClipboardText(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}
