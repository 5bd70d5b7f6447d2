// The page's end of the bridge socket. Calls go out as {id, cmd, args} and
// come back as {id, ok} or {id, err}; native events arrive as
// {event, payload}. Messages the native side queued together may arrive as
// one JSON array of them, handled in order. Event listening is itself a command
// ("plugin:event|listen" / "plugin:event|unlisten" with {event}), so a listen
// resolves only once the native side has registered it.
import { bridgeSocketUrl, newPageId, type BridgeParams } from "./bridge_params";
import type { BridgeEventHandler, UnlistenFn } from "./globals";

export const LISTEN_COMMAND = "plugin:event|listen";
export const UNLISTEN_COMMAND = "plugin:event|unlisten";
export const EMIT_COMMAND = "plugin:event|emit";

interface PendingCall {
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

interface EventRegistration {
  handlers: Set<BridgeEventHandler>;
  confirmed: Promise<unknown> | null;
}

/** The subset of the browser's WebSocket the client needs (tests pass a fake). */
export interface SocketLike {
  readonly readyState: number;
  send(data: string): void;
  close(): void;
  onopen: ((event: Event) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  onmessage: ((event: MessageEvent) => void) | null;
}

export type SocketFactory = (url: string) => SocketLike;

const SOCKET_OPEN = 1;

export class BridgeClient {
  private socket: SocketLike | null = null;
  private opened: Promise<SocketLike> | null = null;
  private nextId = 1;
  private everConnected = false;
  private readonly pending = new Map<number, PendingCall>();
  private readonly registrations = new Map<string, EventRegistration>();

  constructor(
    private readonly params: BridgeParams,
    private readonly createSocket: SocketFactory,
    /** Names this page on every socket it opens, reconnects included. */
    readonly pageId: string = newPageId(),
  ) {}

  get label(): string {
    return this.params.label;
  }

  get webviewLabel(): string {
    return this.params.webviewLabel;
  }

  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    return this.connect().then(
      (socket) =>
        new Promise<unknown>((resolve, reject) => {
          const id = this.nextId++;
          this.pending.set(id, { resolve, reject });
          try {
            socket.send(JSON.stringify({ id, cmd, args }));
          } catch (error) {
            this.pending.delete(id);
            reject(error instanceof Error ? error : new Error(String(error)));
          }
        }),
    );
  }

  async listen(name: string, handler: BridgeEventHandler): Promise<UnlistenFn> {
    let registration = this.registrations.get(name);
    if (!registration) {
      registration = { handlers: new Set(), confirmed: null };
      this.registrations.set(name, registration);
    }
    registration.handlers.add(handler);
    if (registration.confirmed === null) {
      const current = registration;
      current.confirmed = this.invoke(LISTEN_COMMAND, { event: name }).catch((error: unknown) => {
        current.confirmed = null;
        throw error;
      });
    }
    try {
      await registration.confirmed;
    } catch (error) {
      registration.handlers.delete(handler);
      if (registration.handlers.size === 0) this.registrations.delete(name);
      throw error;
    }
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.removeHandler(name, handler);
    };
  }

  async emit(name: string, payload?: unknown): Promise<void> {
    await this.invoke(EMIT_COMMAND, { event: name, payload: payload ?? null });
  }

  private removeHandler(name: string, handler: BridgeEventHandler): void {
    const registration = this.registrations.get(name);
    if (!registration) return;
    registration.handlers.delete(handler);
    if (registration.handlers.size > 0) return;
    this.registrations.delete(name);
    this.invoke(UNLISTEN_COMMAND, { event: name }).catch(() => undefined);
  }

  private connect(): Promise<SocketLike> {
    if (this.socket && this.socket.readyState === SOCKET_OPEN) return Promise.resolve(this.socket);
    if (this.opened) return this.opened;
    const reconnecting = this.everConnected;
    this.opened = new Promise<SocketLike>((resolve, reject) => {
      let socket: SocketLike;
      try {
        socket = this.createSocket(bridgeSocketUrl(this.params, this.pageId));
      } catch (error) {
        this.opened = null;
        reject(error instanceof Error ? error : new Error(String(error)));
        return;
      }
      let settled = false;
      socket.onopen = () => {
        settled = true;
        this.everConnected = true;
        this.socket = socket;
        this.opened = null;
        resolve(socket);
        if (reconnecting) this.reregisterListeners();
      };
      socket.onmessage = (event) => this.handleMessage(event.data);
      socket.onerror = () => undefined;
      socket.onclose = () => {
        if (this.socket === socket) this.socket = null;
        this.opened = null;
        this.failPending(new Error("Zazava bridge connection closed"));
        if (!settled) {
          settled = true;
          reject(new Error("Zazava bridge connection refused"));
        }
      };
    });
    return this.opened;
  }

  /** After a reconnect the native side knows none of this page's listeners. */
  private reregisterListeners(): void {
    for (const [name, registration] of this.registrations) {
      registration.confirmed = this.invoke(LISTEN_COMMAND, { event: name }).catch((error: unknown) => {
        registration.confirmed = null;
        throw error;
      });
      registration.confirmed.catch(() => undefined);
    }
  }

  private failPending(error: Error): void {
    const calls = [...this.pending.values()];
    this.pending.clear();
    for (const call of calls) call.reject(error);
  }

  private handleMessage(data: unknown): void {
    if (typeof data !== "string") return;
    let message: unknown;
    try {
      message = JSON.parse(data);
    } catch {
      return;
    }
    if (Array.isArray(message)) {
      for (const each of message) this.handleParsed(each);
      return;
    }
    this.handleParsed(message);
  }

  private handleParsed(message: unknown): void {
    if (typeof message !== "object" || message === null) return;
    const record = message as Record<string, unknown>;
    if (typeof record.event === "string") {
      this.dispatchEvent(record.event, record.payload);
      return;
    }
    if (typeof record.id !== "number") return;
    const call = this.pending.get(record.id);
    if (!call) return;
    this.pending.delete(record.id);
    if ("err" in record) call.reject(record.err);
    else call.resolve(record.ok ?? null);
  }

  private dispatchEvent(name: string, payload: unknown): void {
    const registration = this.registrations.get(name);
    if (!registration) return;
    for (const handler of [...registration.handlers]) {
      try {
        handler({ event: name, payload });
      } catch (error) {
        console.error(`[bridge] handler of ${name} failed`, error);
      }
    }
  }
}
