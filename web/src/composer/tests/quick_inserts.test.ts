import { describe, expect, it } from "vitest";
import { recordClipboardText, repairQuickInsertEntries, updatePhrase, upsertPhrase, type QuickInsertEntry } from "../quick_inserts";

const entry = (id: string, text: string, updatedAt: number): QuickInsertEntry => ({ id, text, createdAt: updatedAt, updatedAt });

describe("quick inserts", () => {
  it("reads three valid entries out of four, newest first", () => {
    const entries = repairQuickInsertEntries([entry("a", "one", 1), { text: "  " }, entry("b", "two", 3), { text: "three", createdAt: 2 }], null);
    expect(entries.map((value) => value.text)).toEqual(["two", "three", "one"]);
  });

  it("saving an existing phrase moves it to the top instead of adding it again", () => {
    const list = [entry("a", "one", 2), entry("b", "two", 1)];
    const next = upsertPhrase(list, "two", 5);
    expect(next.map((value) => [value.id, value.updatedAt])).toEqual([
      ["b", 5],
      ["a", 2],
    ]);
  });

  it("editing a phrase to another phrase's text removes the other one; a blank edit deletes", () => {
    const list = [entry("a", "one", 2), entry("b", "two", 1)];
    expect(updatePhrase(list, "b", "one", 9).map((value) => [value.id, value.text])).toEqual([["b", "one"]]);
    expect(updatePhrase(list, "a", " ").map((value) => value.id)).toEqual(["b"]);
  });

  it("keeps at most 20 clipboard texts", () => {
    let list: QuickInsertEntry[] = [];
    for (let index = 0; index < 21; index += 1) list = recordClipboardText(list, `text ${index}`, index);
    expect(list).toHaveLength(20);
    expect(list.some((value) => value.text === "text 0")).toBe(false);
  });
});
