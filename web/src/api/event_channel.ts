// One registration with the shell per event name and window, shared by every
// subscriber of that window.
import type { UnlistenFn } from "../bridge/globals";
import { isDesktopRuntime, listenShellEvent } from "./runtime";

export type EventCallback<T> = (payload: T) => void;

const noop: UnlistenFn = () => undefined;

function releaseQuietly(release: UnlistenFn): void {
  try {
    release();
  } catch {
    // A failed release leaves nothing the page could act on.
  }
}

export class EventChannel<T = unknown> {
  private readonly subscribers = new Set<EventCallback<T>>();
  private pending: Promise<void> | null = null;
  private release: UnlistenFn | null = null;

  constructor(readonly eventName: string) {}

  /** Subscribes at once; a failed registration is retried by the next subscribe. */
  subscribe(callback: EventCallback<T>): UnlistenFn {
    if (!isDesktopRuntime()) return noop;
    this.subscribers.add(callback);
    this.ensureRegistration().catch(() => undefined);
    return () => this.unsubscribe(callback);
  }

  /** Resolves once the shell has confirmed the registration. */
  async subscribeAfterStart(callback: EventCallback<T>): Promise<UnlistenFn> {
    if (!isDesktopRuntime()) return noop;
    this.subscribers.add(callback);
    try {
      await this.ensureRegistration();
    } catch (error) {
      this.subscribers.delete(callback);
      throw error;
    }
    return () => this.unsubscribe(callback);
  }

  get subscriberCount(): number {
    return this.subscribers.size;
  }

  private unsubscribe(callback: EventCallback<T>): void {
    this.subscribers.delete(callback);
    if (this.subscribers.size === 0 && this.release) {
      const release = this.release;
      this.release = null;
      releaseQuietly(release);
    }
  }

  private ensureRegistration(): Promise<void> {
    if (this.release) return Promise.resolve();
    if (this.pending) return this.pending;
    const pending = listenShellEvent<T>(this.eventName, (event) => this.deliver(event.payload)).then(
      (release) => {
        this.pending = null;
        if (this.subscribers.size === 0) {
          releaseQuietly(release);
        } else {
          this.release = release;
        }
      },
      (error: unknown) => {
        this.pending = null;
        throw error;
      },
    );
    this.pending = pending;
    return pending;
  }

  private deliver(payload: T): void {
    for (const callback of [...this.subscribers]) {
      try {
        callback(payload);
      } catch (error) {
        console.error(`[events] ${this.eventName} listener failed`, error);
      }
    }
  }
}

/** A listener of its own, not shared with other subscribers. */
export async function listenOwnRegistration<T>(
  eventName: string,
  callback: EventCallback<T>,
  catchCallbackErrors = false,
): Promise<UnlistenFn> {
  if (!isDesktopRuntime()) return noop;
  const release = await listenShellEvent<T>(eventName, (event) => {
    if (!catchCallbackErrors) {
      callback(event.payload);
      return;
    }
    try {
      callback(event.payload);
    } catch (error) {
      console.error(`[events] ${eventName} listener failed`, error);
    }
  });
  return () => releaseQuietly(release);
}
