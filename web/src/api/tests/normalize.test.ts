import { describe, expect, it } from "vitest";
import {
  asFlag,
  asNumber,
  asNumberOrNull,
  asRecord,
  asRecordOrNull,
  asText,
  asTextList,
  asTextOrNull,
  pickField,
} from "../normalize";

const object = { a: 1 };
const emptyObject = {};
const list = [1, "x"];

// Each row: input, then the expected output of every primitive.
const cases: Array<{
  input: unknown;
  record: unknown;
  recordOrNull: unknown;
  text: string;
  textOrNull: string | null;
  number: number;
  numberOrNull: number | null;
  flag: boolean;
  textList: string[];
}> = [
  { input: undefined, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: null, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: object, record: object, recordOrNull: object, text: "", textOrNull: null, number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: emptyObject, record: emptyObject, recordOrNull: null, text: "", textOrNull: null, number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: list, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 0, numberOrNull: null, flag: false, textList: ["x"] },
  { input: "  ", record: {}, recordOrNull: null, text: "  ", textOrNull: null, number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: " id ", record: {}, recordOrNull: null, text: " id ", textOrNull: " id ", number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: 42, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 42, numberOrNull: 42, flag: false, textList: [] },
  { input: 0, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 0, numberOrNull: 0, flag: false, textList: [] },
  { input: "7", record: {}, recordOrNull: null, text: "7", textOrNull: "7", number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: true, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 0, numberOrNull: null, flag: true, textList: [] },
  { input: "true", record: {}, recordOrNull: null, text: "true", textOrNull: "true", number: 0, numberOrNull: null, flag: false, textList: [] },
  { input: 1, record: {}, recordOrNull: null, text: "", textOrNull: null, number: 1, numberOrNull: 1, flag: false, textList: [] },
];

describe("normalisation primitives", () => {
  it.each(cases)("coerce $input", (row) => {
    expect(asRecord(row.input)).toEqual(row.record);
    expect(asRecordOrNull(row.input)).toEqual(row.recordOrNull);
    expect(asText(row.input)).toBe(row.text);
    expect(asTextOrNull(row.input)).toBe(row.textOrNull);
    expect(asNumber(row.input)).toBe(row.number);
    expect(asNumberOrNull(row.input)).toBe(row.numberOrNull);
    expect(asFlag(row.input)).toBe(row.flag);
    expect(asTextList(row.input)).toEqual(row.textList);
  });

  it("reads the camelCase spelling of a field before the snake_case one", () => {
    expect(pickField({ checkedAtMs: 1, checked_at_ms: 2 }, "checkedAtMs")).toBe(1);
    expect(pickField({ checked_at_ms: 2 }, "checkedAtMs")).toBe(2);
    expect(pickField({}, "checkedAtMs")).toBeUndefined();
  });
});
