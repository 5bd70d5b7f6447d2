// Builds the wrapper of one command: it sends every argument key with a
// definite value (null, or the key's default, when the caller left it out)
// and, outside the desktop shell, answers with the preview fallback when it
// has one instead of failing.
import { asRecord, type JsonRecord } from "./normalize";
import { invokeCommand, isDesktopRuntime } from "./runtime";

/** The four optional keys that select the agent session of a request. */
export const ROUTE_KEYS = ["profileId", "supplierId", "realProviderOverride", "sessionProfileId"] as const;

export type ArgumentKey =
  | string
  | { key: string; fallback: unknown }
  | { key: string; fields: readonly string[] };

export type CommandArgs = Record<string, unknown>;

export const PASS_THROUGH = "pass-through" as const;

export interface WrapperOptions<T> {
  /** Answer outside the desktop shell; computed from the caller's arguments. */
  preview?: (args: CommandArgs) => T;
  /** Turns the raw answer into the record screens receive. */
  normalize?: (raw: unknown, args: CommandArgs) => T;
  /** Local fan-out after a successful call (stores this window changed). */
  afterSuccess?: (result: T) => void;
}

function copyFallback(value: unknown): unknown {
  return Array.isArray(value) ? (value.slice() as unknown[]) : value;
}

/** The argument object sent for one call, in the command's key order. */
export function buildCommandArgs(keys: readonly ArgumentKey[], callerArgs: CommandArgs = {}): CommandArgs {
  const args: CommandArgs = {};
  for (const spec of keys) {
    if (typeof spec === "string") {
      args[spec] = callerArgs[spec] ?? null;
    } else if ("fallback" in spec) {
      args[spec.key] = callerArgs[spec.key] ?? copyFallback(spec.fallback);
    } else {
      const given = callerArgs[spec.key];
      if (given === undefined || given === null) {
        args[spec.key] = null;
      } else {
        const record = asRecord(given);
        const picked: JsonRecord = {};
        for (const field of spec.fields) picked[field] = record[field] ?? null;
        args[spec.key] = picked;
      }
    }
  }
  return args;
}

export type CommandWrapper<T> = (args?: CommandArgs) => Promise<T>;

export function commandWrapper<T = unknown>(
  cmd: string,
  keys: readonly ArgumentKey[] | typeof PASS_THROUGH,
  options: WrapperOptions<T> = {},
): CommandWrapper<T> {
  return async (callerArgs: CommandArgs = {}) => {
    if (options.preview && !isDesktopRuntime()) return options.preview(callerArgs);
    const args = keys === PASS_THROUGH ? { ...callerArgs } : buildCommandArgs(keys, callerArgs);
    const raw = await invokeCommand(cmd, args);
    const result = options.normalize ? options.normalize(raw, callerArgs) : (raw as T);
    options.afterSuccess?.(result);
    return result;
  };
}

export const previewValue =
  <T>(value: T) =>
  (): T =>
    structuredClone(value);
