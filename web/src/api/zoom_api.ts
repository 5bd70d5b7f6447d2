// Applies the application zoom: through the shell inside the desktop runtime,
// through the page root's CSS zoom in the browser preview.
import { invokeCommand, isDesktopRuntime } from "./runtime";
import { normalizeApplicationZoomScale } from "./settings/zoom";

export async function applyApplicationZoomScale(scale: unknown): Promise<number> {
  const normalized = normalizeApplicationZoomScale(scale);
  if (isDesktopRuntime()) {
    await invokeCommand("plugin:webview|set_webview_zoom", { value: normalized });
  } else if (normalized === 1) {
    document.documentElement.style.removeProperty("zoom");
  } else {
    document.documentElement.style.setProperty("zoom", String(normalized));
  }
  window.dispatchEvent(new Event("resize"));
  return normalized;
}
