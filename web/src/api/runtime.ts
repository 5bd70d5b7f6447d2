// Detects whether the page runs inside the desktop shell and owns the one
// routine through which every wrapper reaches the native side.
import type { BridgeEventHandler, UnlistenFn, ZazavaInternals, ZazavaShell } from "../bridge/globals";

export interface DesktopRuntimeProbe {
  hasWindow: boolean;
  hasShellInternalsKey: boolean;
  hasShellKey: boolean;
  hasInvokeFunction: boolean;
  currentWindowLabel: string | null;
  currentWebviewLabel: string | null;
}

export const DESKTOP_RUNTIME_UNAVAILABLE_MESSAGE = "Zazava desktop runtime is unavailable in this browser preview";

function trimmedLabel(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed.length > 0 ? trimmed : null;
}

export function getDesktopRuntimeProbe(): DesktopRuntimeProbe {
  const hasWindow = typeof window !== "undefined";
  const internals = hasWindow ? (window.__ZAZAVA_INTERNALS__ as Partial<ZazavaInternals> | undefined) : undefined;
  const shell = hasWindow ? window.__ZAZAVA__ : undefined;
  const metadata = internals?.metadata;
  return {
    hasWindow,
    hasShellInternalsKey: hasWindow && "__ZAZAVA_INTERNALS__" in window && internals !== undefined,
    hasShellKey: hasWindow && "__ZAZAVA__" in window && shell !== undefined,
    hasInvokeFunction: typeof internals?.invoke === "function",
    currentWindowLabel: trimmedLabel(metadata?.currentWindow?.label),
    currentWebviewLabel: trimmedLabel(metadata?.currentWebview?.label),
  };
}

export function isBrowserHostWebviewLabel(label: string | null): boolean {
  return label !== null && (label === "browser-host" || label.startsWith("browser-host::"));
}

/**
 * True inside the desktop shell, except in the built-in browser's panes: their
 * pages are outside sites and must never act as the application.
 */
export function isDesktopRuntime(): boolean {
  const probe = getDesktopRuntimeProbe();
  if (isBrowserHostWebviewLabel(probe.currentWebviewLabel)) return false;
  return probe.hasInvokeFunction || probe.hasShellKey;
}

type InvokeFn = ZazavaInternals["invoke"];
let cachedInvoke: InvokeFn | null = null;

function loadInvoke(): InvokeFn {
  if (cachedInvoke) return cachedInvoke;
  const internals = window.__ZAZAVA_INTERNALS__;
  if (!internals || typeof internals.invoke !== "function") {
    throw new Error(DESKTOP_RUNTIME_UNAVAILABLE_MESSAGE);
  }
  cachedInvoke = internals.invoke.bind(internals);
  return cachedInvoke;
}

/**
 * Sends one command and returns its raw answer. Outside the desktop shell it
 * fails at once and sends nothing; a native error arrives unchanged as the
 * rejection.
 */
export async function invokeCommand(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
  if (!isDesktopRuntime()) {
    throw new Error(DESKTOP_RUNTIME_UNAVAILABLE_MESSAGE);
  }
  const invoke = loadInvoke();
  try {
    return await invoke(cmd, args);
  } catch (error) {
    throw toError(error);
  }
}

/**
 * The native side's answer to a command whose subsystem this build does not
 * have ("Command X is not available yet: Y is not built"). Screens hide or
 * disable the feature on it: it is no failure to report to the user.
 */
export class CommandUnavailableError extends Error {
  constructor(
    message: string,
    readonly command: string,
  ) {
    super(message);
    this.name = "CommandUnavailableError";
  }
}

const UNAVAILABLE_COMMAND = /^Command (\S+) is not available yet: .+ is not built$/;
const unavailableCommands = new Set<string>();

/** Whether the native side already answered that this build lacks `command` (screens then leave its feature out). */
export function isCommandKnownUnavailable(command: string): boolean {
  return unavailableCommands.has(command);
}

export function isCommandUnavailable(error: unknown): error is CommandUnavailableError {
  return error instanceof CommandUnavailableError;
}

/** Native errors are texts; screens expect Error objects carrying that text. */
export function toError(error: unknown): Error {
  if (error instanceof CommandUnavailableError) return error;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : null;
  const unavailable = message === null ? null : UNAVAILABLE_COMMAND.exec(message);
  if (message !== null && unavailable) {
    unavailableCommands.add(unavailable[1] ?? "");
    return new CommandUnavailableError(message, unavailable[1] ?? "");
  }
  if (error instanceof Error) return error;
  if (typeof error === "string") return new Error(error);
  try {
    return new Error(JSON.stringify(error));
  } catch {
    return new Error(String(error));
  }
}

function loadShellEvents(): ZazavaShell["event"] {
  const shell = window.__ZAZAVA__;
  if (!shell?.event) throw new Error(DESKTOP_RUNTIME_UNAVAILABLE_MESSAGE);
  return shell.event;
}

export function listenShellEvent<T>(name: string, handler: BridgeEventHandler<T>): Promise<UnlistenFn> {
  return loadShellEvents().listen<T>(name, handler);
}

export function emitShellEvent(name: string, payload: unknown): Promise<void> {
  return loadShellEvents().emit(name, payload);
}

/** Forgets the cached shell objects and what the shell lacked; for tests that swap the injected globals. */
export function resetRuntimeCacheForTests(): void {
  cachedInvoke = null;
  unavailableCommands.clear();
}
