import { describe, expect, it } from "vitest";
import { symphonyEventText, SymphonyTranscriptFeed } from "../symphony_feed";

describe("Symphony transcript feed", () => {
  it.each([
    [{ eventType: "work_unit_created", payload: { identifier: " SYM-1 ", title: "Fix login" } }, "Symphony 创建任务：SYM-1 · Fix login"],
    [{ eventType: "work_unit_created", payload: {} }, "Symphony 创建了新任务"],
    [{ eventType: "run_status_changed", payload: { title: "Fix", status: "failed" } }, "任务状态更新：Fix · failed"],
    [{ eventType: "run_status_changed", payload: {} }, "任务状态更新：updated"],
    [{ eventType: "workpad_updated", payload: { identifier: "SYM-2", title: "  " } }, "任务说明已更新：SYM-2"],
    [{ eventType: "something_else", payload: { title: "x" } }, null],
  ])("gives %j the message %j", (event, text) => {
    expect(symphonyEventText(event)).toBe(text);
  });

  it("shows only events newer than the first read, once each, in sequence order", () => {
    const feed = new SymphonyTranscriptFeed();
    const event = (seq: number, eventType: string, rootThreadId = "root") => ({ seq, rootThreadId, eventType, payload: { identifier: `T${seq}` } });
    expect(feed.take({ events: [event(2, "run_started"), event(1, "work_unit_created")] })).toEqual([]);
    const later = { events: [event(5, "retry_cleared"), event(3, "run_started"), event(4, "no_text"), event(2, "run_started"), event(1, "run_started", "other-root")] };
    // A root not seen at first shows all its events.
    expect(feed.take(later)).toEqual(["任务开始执行：T1", "任务开始执行：T3", "任务重试已清理：T5"]);
    expect(feed.take(later)).toEqual([]);
  });
});
