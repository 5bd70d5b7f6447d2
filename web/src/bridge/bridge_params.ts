// Where a UI page finds its bridge: the desktop program opens every UI page
// at a URL whose fragment carries the window's label and its token, e.g.
//   http://127.0.0.1:PORT/#label=main&token=HEX
// The fragment never reaches a server in a request or a Referer header.
// Optional keys: "webview" (web view label, default the window label) and
// "bridge" (the socket URL, default ws://<page host>/bridge).

export interface BridgeParams {
  label: string;
  webviewLabel: string;
  token: string;
  bridgeUrl: string;
}

export const BRIDGE_PATH = "/bridge";

export function parseBridgeParams(href: string): BridgeParams | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  const fragment = new URLSearchParams(url.hash.startsWith("#") ? url.hash.slice(1) : url.hash);
  const label = fragment.get("label")?.trim() ?? "";
  const token = fragment.get("token")?.trim() ?? "";
  if (label.length === 0 || token.length === 0) return null;
  const webviewLabel = fragment.get("webview")?.trim() || label;
  const explicitBridge = fragment.get("bridge")?.trim();
  const socketScheme = url.protocol === "https:" ? "wss:" : "ws:";
  const bridgeUrl = explicitBridge || `${socketScheme}//${url.host}${BRIDGE_PATH}`;
  return { label, webviewLabel, token, bridgeUrl };
}

/**
 * The socket address: the bridge URL with the window's label and token, and
 * the id of the page (one per loaded document, so the native side tells a
 * reload, whose page is gone, from a reconnect of the same page).
 */
export function bridgeSocketUrl(params: BridgeParams, pageId?: string): string {
  const url = new URL(params.bridgeUrl);
  url.searchParams.set("label", params.label);
  url.searchParams.set("token", params.token);
  if (pageId) url.searchParams.set("page", pageId);
  return url.toString();
}

/** A fresh random page id (32 hex digits). */
export function newPageId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export const LOCAL_FILE_PATH = "/local-file/";

/**
 * The address under which the page's own server serves the local file at
 * `path` (absolute) to this window: the page's origin, the encoded path and
 * the window's label and token, which the server checks.
 */
export function localFileAddress(params: BridgeParams, pageHref: string, path: string): string {
  const url = new URL(`${LOCAL_FILE_PATH}${encodeURIComponent(path)}`, new URL(pageHref).origin);
  url.searchParams.set("label", params.label);
  url.searchParams.set("token", params.token);
  return url.toString();
}
