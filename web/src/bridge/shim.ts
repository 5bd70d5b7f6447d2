// Defines window.__ZAZAVA_INTERNALS__ and window.__ZAZAVA__ over the bridge
// socket. Pages opened without bridge parameters (a plain browser, the
// built-in browser's pages) are left untouched.
import { BridgeClient, type SocketFactory } from "./bridge_client";
import { localFileAddress, parseBridgeParams } from "./bridge_params";
import type { ZazavaInternals, ZazavaShell } from "./globals";

export function installBridgeShim(
  target: Window,
  createSocket: SocketFactory = (url) => new WebSocket(url),
): BridgeClient | null {
  if (target.__ZAZAVA_INTERNALS__) return null;
  const params = parseBridgeParams(target.location.href);
  if (params === null) return null;
  const client = new BridgeClient(params, createSocket);
  const internals: ZazavaInternals = {
    invoke: (cmd, args) => client.invoke(cmd, args ?? {}),
    convertFileSrc: (path) => localFileAddress(params, target.location.href, path),
    metadata: {
      currentWindow: { label: params.label },
      currentWebview: { label: params.webviewLabel },
    },
  };
  const shell: ZazavaShell = {
    event: {
      listen: (name, handler) => client.listen(name, handler as Parameters<BridgeClient["listen"]>[1]),
      emit: (name, payload) => client.emit(name, payload),
    },
  };
  Object.defineProperty(target, "__ZAZAVA_INTERNALS__", { value: Object.freeze(internals), configurable: false });
  Object.defineProperty(target, "__ZAZAVA__", { value: Object.freeze(shell), configurable: false });
  return client;
}
