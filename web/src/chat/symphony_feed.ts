// System messages that reach a chat tab from the Symphony orchestration:
// the thread's events that are newer than the page has seen.
import { asRecord, asText, isFiniteNumber, type JsonRecord } from "../api/normalize";

// The orchestration's notices exist in Chinese only.
const SYMPHONY_TEXTS: Record<string, { labelled: (label: string) => string; plain: string }> = {
  work_unit_created: { labelled: (label) => `Symphony 创建任务：${label}`, plain: "Symphony 创建了新任务" },
  work_unit_observed: { labelled: (label) => `Symphony 发现任务：${label}`, plain: "Symphony 发现了新的工作单元" },
  work_unit_updated: { labelled: (label) => `任务信息已更新：${label}`, plain: "任务信息已更新" },
  work_unit_auto_started: { labelled: (label) => `Symphony 自动开始处理：${label}`, plain: "Symphony 自动开始处理任务" },
  run_started: { labelled: (label) => `任务开始执行：${label}`, plain: "任务开始执行" },
  retry_scheduled: { labelled: (label) => `任务进入重试：${label}`, plain: "任务进入重试" },
  retry_cleared: { labelled: (label) => `任务重试已清理：${label}`, plain: "任务重试已清理" },
  work_unit_blockers_updated: { labelled: (label) => `任务阻塞已更新：${label}`, plain: "任务阻塞已更新" },
  work_unit_link_upserted: { labelled: (label) => `任务链接已更新：${label}`, plain: "任务链接已更新" },
  work_unit_reconciled: { labelled: (label) => `任务已对账：${label}`, plain: "任务已对账" },
  work_unit_adopted: { labelled: (label) => `任务已接管：${label}`, plain: "任务已接管" },
  workpad_updated: { labelled: (label) => `任务说明已更新：${label}`, plain: "任务说明已更新" },
};

/** The system message of one Symphony event; null for event kinds that have none. */
export function symphonyEventText(event: unknown): string | null {
  const record = asRecord(event);
  const payload = asRecord(record.payload);
  const type = asText(record.eventType);
  const label = [asText(payload.identifier).trim(), asText(payload.title).trim()].filter((part) => part.length > 0).join(" · ");
  if (type === "run_status_changed") {
    const status = asText(payload.status) || "updated";
    return label ? `任务状态更新：${label} · ${status}` : `任务状态更新：${status}`;
  }
  const texts = SYMPHONY_TEXTS[type];
  if (!texts) return null;
  return label ? texts.labelled(label) : texts.plain;
}

/**
 * Follows the Symphony events of one thread: the first read only notes how
 * far each root's events go; every later read yields the newer events'
 * messages, in sequence order, once each.
 */
export class SymphonyTranscriptFeed {
  private readonly seen = new Map<string, number>();
  private primed = false;

  /** The messages of the thread context's events not seen before. */
  take(context: unknown): string[] {
    const record = asRecord(context);
    const events = (Array.isArray(record.events) ? record.events : []).map(asRecord).filter((event) => isFiniteNumber(event.seq));
    const fallbackRoot = asText(asRecord(record.root).rootThreadId);
    const fresh: JsonRecord[] = [];
    for (const event of events) {
      const root = asText(event.rootThreadId) || fallbackRoot;
      if ((event.seq as number) > (this.seen.get(root) ?? -1)) fresh.push(event);
    }
    for (const event of fresh) {
      const root = asText(event.rootThreadId) || fallbackRoot;
      this.seen.set(root, Math.max(this.seen.get(root) ?? -1, event.seq as number));
    }
    if (!this.primed) {
      this.primed = true;
      return [];
    }
    return fresh
      .sort((a, b) => (a.seq as number) - (b.seq as number))
      .map(symphonyEventText)
      .filter((text): text is string => text !== null);
  }
}
