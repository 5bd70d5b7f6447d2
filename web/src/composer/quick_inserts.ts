// The user's saved phrases and clipboard history, kept in the web view's
// local storage (shared by every window through storage events).
import { createFrontendId } from "../api/ids";
import { appLog } from "../api/app_log";
import { isPlainObject } from "../api/normalize";

export interface QuickInsertEntry {
  id: string;
  text: string;
  createdAt: number;
  updatedAt: number;
}

export interface QuickInsertSnapshot {
  phrases: QuickInsertEntry[];
  clipboardHistory: QuickInsertEntry[];
}

export const PHRASES_STORAGE_KEY = "zazava.composer.phrases.v1";
export const CLIPBOARD_HISTORY_STORAGE_KEY = "zazava.composer.clipboard-history.v1";
export const CLIPBOARD_HISTORY_LIMIT = 20;
const TEXT_LIMIT = 16_000;

function cleanText(text: string): string {
  return text.replace(/\r\n?/g, "\n").slice(0, TEXT_LIMIT);
}

/** Drops blank or malformed entries, fills missing ids and times, newest first. */
export function repairQuickInsertEntries(value: unknown, limit: number | null, now = Date.now()): QuickInsertEntry[] {
  const entries = (Array.isArray(value) ? value : []).flatMap((raw): QuickInsertEntry[] => {
    if (!isPlainObject(raw) || typeof raw.text !== "string" || raw.text.trim().length === 0) return [];
    const createdAt = typeof raw.createdAt === "number" && Number.isFinite(raw.createdAt) ? raw.createdAt : now;
    const updatedAt = typeof raw.updatedAt === "number" && Number.isFinite(raw.updatedAt) ? raw.updatedAt : createdAt;
    return [{ id: typeof raw.id === "string" && raw.id.length > 0 ? raw.id : createFrontendId(), text: cleanText(raw.text), createdAt, updatedAt }];
  });
  entries.sort((a, b) => b.updatedAt - a.updatedAt);
  return limit === null ? entries : entries.slice(0, limit);
}

function sameEntries(a: QuickInsertEntry[], b: QuickInsertEntry[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry.id === b[index]?.id && entry.text === b[index]?.text && entry.updatedAt === b[index]?.updatedAt);
}

export function upsertPhrase(list: QuickInsertEntry[], text: string, now = Date.now()): QuickInsertEntry[] {
  if (text.trim().length === 0) return list;
  const existing = list.find((entry) => entry.text === text);
  if (existing) return [{ ...existing, updatedAt: now }, ...list.filter((entry) => entry !== existing)];
  return [{ id: createFrontendId(), text: cleanText(text), createdAt: now, updatedAt: now }, ...list];
}

export function updatePhrase(list: QuickInsertEntry[], id: string, text: string, now = Date.now()): QuickInsertEntry[] {
  if (text.trim().length === 0) return list.filter((entry) => entry.id !== id);
  return list
    .filter((entry) => entry.id === id || entry.text !== text)
    .map((entry) => (entry.id === id ? { ...entry, text: cleanText(text), updatedAt: now } : entry))
    .sort((a, b) => b.updatedAt - a.updatedAt);
}

export function recordClipboardText(list: QuickInsertEntry[], text: string, now = Date.now()): QuickInsertEntry[] {
  return upsertPhrase(list, text, now).slice(0, CLIPBOARD_HISTORY_LIMIT);
}

let snapshot: QuickInsertSnapshot = { phrases: [], clipboardHistory: [] };
let loaded = false;
const listeners = new Set<() => void>();
let releaseStorage: (() => void) | null = null;

function readKey(key: string, limit: number | null, fallback: QuickInsertEntry[]): QuickInsertEntry[] {
  try {
    const raw = window.localStorage.getItem(key);
    if (raw === null) return [];
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) throw new Error("not a list");
    return repairQuickInsertEntries(parsed, limit);
  } catch (error) {
    appLog("warn", "composer-quick-inserts", "local storage read failed", error);
    return fallback;
  }
}

function reload(): void {
  const next = {
    phrases: readKey(PHRASES_STORAGE_KEY, null, snapshot.phrases),
    clipboardHistory: readKey(CLIPBOARD_HISTORY_STORAGE_KEY, CLIPBOARD_HISTORY_LIMIT, snapshot.clipboardHistory),
  };
  loaded = true;
  if (sameEntries(next.phrases, snapshot.phrases) && sameEntries(next.clipboardHistory, snapshot.clipboardHistory)) return;
  snapshot = next;
  for (const listener of [...listeners]) listener();
}

function getSnapshot(): QuickInsertSnapshot {
  if (!loaded) reload();
  return snapshot;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (releaseStorage === null) {
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === PHRASES_STORAGE_KEY || event.key === CLIPBOARD_HISTORY_STORAGE_KEY) reload();
    };
    window.addEventListener("storage", onStorage);
    releaseStorage = () => window.removeEventListener("storage", onStorage);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && releaseStorage) {
      releaseStorage();
      releaseStorage = null;
    }
  };
}

export const quickInsertStore = {
  getSnapshot,
  subscribe,
  updatePhrases(update: (list: QuickInsertEntry[]) => QuickInsertEntry[]): QuickInsertEntry[] {
    return write(PHRASES_STORAGE_KEY, null, "phrases", update);
  },
  updateClipboardHistory(update: (list: QuickInsertEntry[]) => QuickInsertEntry[]): QuickInsertEntry[] {
    return write(CLIPBOARD_HISTORY_STORAGE_KEY, CLIPBOARD_HISTORY_LIMIT, "clipboardHistory", update);
  },
};

function write(key: string, limit: number | null, field: keyof QuickInsertSnapshot, update: (list: QuickInsertEntry[]) => QuickInsertEntry[]): QuickInsertEntry[] {
  reload();
  const current = snapshot[field];
  const next = repairQuickInsertEntries(update(current), limit);
  if (sameEntries(next, current)) return current;
  try {
    window.localStorage.setItem(key, JSON.stringify(next));
  } catch (error) {
    appLog("warn", "composer-quick-inserts", "local storage write failed", error);
    reload();
    return snapshot[field];
  }
  snapshot = { ...snapshot, [field]: next };
  for (const listener of [...listeners]) listener();
  return next;
}
