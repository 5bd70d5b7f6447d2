// The two objects the bridge shim defines on every UI page before the page's
// own scripts run. Only the desktop API layer (src/api) reads them.

export type UnlistenFn = () => void;

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export type BridgeEventHandler<T = unknown> = (event: BridgeEvent<T>) => void;

export interface ZazavaInternals {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The address from which the page can load the local file at an absolute path. */
  convertFileSrc(path: string): string;
  metadata: {
    currentWindow: { label: string };
    currentWebview: { label: string };
  };
}

export interface ZazavaShell {
  event: {
    listen<T = unknown>(name: string, handler: BridgeEventHandler<T>): Promise<UnlistenFn>;
    emit(name: string, payload?: unknown): Promise<void>;
  };
}

declare global {
  interface Window {
    __ZAZAVA_INTERNALS__?: ZazavaInternals;
    __ZAZAVA__?: ZazavaShell;
  }
}
