// Coercions that turn whatever the native side answered into values of a
// definite type. Every wrapper builds its result with these only, so a screen
// never sees a missing field, a wrong type or a stray field.

export type JsonRecord = Record<string, unknown>;

export function isPlainObject(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The value when it is a non-null object, else an empty object. */
export function asRecord(value: unknown): JsonRecord {
  return isPlainObject(value) ? value : {};
}

/** The value when it is an object with at least one key, else null. */
export function asRecordOrNull(value: unknown): JsonRecord | null {
  return isPlainObject(value) && Object.keys(value).length > 0 ? value : null;
}

/** The value when it is a string, else "". */
export function asText(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The string itself (untrimmed) when it has non-blank content, else null. */
export function asTextOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim().length > 0 ? value : null;
}

/** The trimmed string when non-blank, else null. */
export function asTrimmedTextOrNull(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed.length > 0 ? trimmed : null;
}

/** The value when it is a number, else 0. */
export function asNumber(value: unknown): number {
  return typeof value === "number" ? value : 0;
}

/** The value when it is a number, else null. */
export function asNumberOrNull(value: unknown): number | null {
  return typeof value === "number" ? value : null;
}

/** True only for the boolean true. */
export function asFlag(value: unknown): boolean {
  return value === true;
}

/** The string members of an array; [] when not an array. */
export function asTextList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

/** Reads a field by its camelCase name first, then by its snake_case spelling. */
export function pickField(raw: JsonRecord, camelName: string): unknown {
  if (raw[camelName] !== undefined) return raw[camelName];
  return raw[toSnakeCase(camelName)];
}

export function toSnakeCase(camelName: string): string {
  return camelName.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);
}

/** Keeps the value when it is one of the allowed ones, else the fallback. */
export function asEnum<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** The array's members as `normalize` reads them, members it rejects (null) left out; [] when not an array. */
export function asListOf<T>(value: unknown, normalize: (member: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const list: T[] = [];
  for (const member of value) {
    const normalized = normalize(member);
    if (normalized !== null) list.push(normalized);
  }
  return list;
}
