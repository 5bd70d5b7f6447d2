import { describe, expect, it } from "vitest";
import { clampSplit, readSplit, SIDE_CONVERSATION_SPLIT, splitStorageKey, writeSplit } from "../split_sizes";

function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (key) => items.get(key) ?? null,
    key: (index) => [...items.keys()][index] ?? null,
    removeItem: (key) => void items.delete(key),
    setItem: (key, value) => void items.set(key, value),
  };
}

describe("remembered split sizes", () => {
  it("a tab without a thread remembers nothing; a thread keeps its own size", () => {
    const storage = memoryStorage();
    expect(splitStorageKey("side-conversation", "w1", null)).toBeNull();
    writeSplit(splitStorageKey("side-conversation", "w1", null), 40, storage);
    expect(storage.length).toBe(0);
    const key = splitStorageKey("side-conversation", "w1", "t1");
    expect(key).toBe("zazava.chat.side-conversation:size:w1:t1");
    expect(readSplit(key, SIDE_CONVERSATION_SPLIT, storage)).toBe(62);
    writeSplit(key, 45, storage);
    expect(readSplit(key, SIDE_CONVERSATION_SPLIT, storage)).toBe(45);
    expect(readSplit(splitStorageKey("side-conversation", "w1", "t2"), SIDE_CONVERSATION_SPLIT, storage)).toBe(62);
  });

  it.each([
    [10, 28],
    [90, 76],
    [50, 50],
    [Number.NaN, 62],
  ])("the conversation share %s is kept as %s", (given, kept) => {
    expect(clampSplit(given, SIDE_CONVERSATION_SPLIT)).toBe(kept);
  });

  it("a stored value that is not a size falls back to the default", () => {
    const storage = memoryStorage();
    storage.setItem("k", "{broken");
    expect(readSplit("k", SIDE_CONVERSATION_SPLIT, storage)).toBe(62);
  });
});
