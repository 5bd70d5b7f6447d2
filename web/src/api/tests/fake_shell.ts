// Installs stand-ins for the two objects the bridge shim defines, so that a
// test can answer commands and push events.
import { vi } from "vitest";
import type { BridgeEventHandler } from "../../bridge/globals";
import { resetRuntimeCacheForTests } from "../runtime";

export interface FakeShell {
  invoke: ReturnType<typeof vi.fn>;
  listen: ReturnType<typeof vi.fn>;
  emit: (name: string, payload: unknown) => void;
  listeners: Map<string, Set<BridgeEventHandler>>;
  releases: string[];
}

export function installFakeShell(options: { webviewLabel?: string; answer?: (cmd: string, args: unknown) => unknown } = {}): FakeShell {
  resetRuntimeCacheForTests();
  const listeners = new Map<string, Set<BridgeEventHandler>>();
  const releases: string[] = [];
  const invoke = vi.fn((cmd: string, args: unknown) => Promise.resolve(options.answer?.(cmd, args) ?? null));
  const listen = vi.fn((name: string, handler: BridgeEventHandler) => {
    let set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Set()));
    set.add(handler);
    return Promise.resolve(() => {
      set.delete(handler);
      releases.push(name);
    });
  });
  window.__ZAZAVA_INTERNALS__ = {
    invoke: invoke as unknown as NonNullable<Window["__ZAZAVA_INTERNALS__"]>["invoke"],
    convertFileSrc: (path: string) => `http://127.0.0.1:4100/local-file/${encodeURIComponent(path)}`,
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: options.webviewLabel ?? "main" } },
  };
  window.__ZAZAVA__ = {
    event: {
      listen,
      emit: () => Promise.resolve(),
    },
  };
  const emit = (name: string, payload: unknown) => {
    for (const handler of [...(listeners.get(name) ?? [])]) handler({ event: name, payload });
  };
  return { invoke, listen, emit, listeners, releases };
}

export function removeFakeShell(): void {
  delete window.__ZAZAVA_INTERNALS__;
  delete window.__ZAZAVA__;
  resetRuntimeCacheForTests();
}
