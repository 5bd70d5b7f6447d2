// Telling the user once when a reply completes or a session fails in a tab
// they are not looking at: a badge on the tab and the taskbar, an in-app toast
// while the window has focus, or a system notification while it has not.
import { appLog } from "../../api/app_log";
import { sendTabSystemNotification, setTaskbarAttentionBadge } from "../../api/shell_api";
import type { AppSettings } from "../../api/settings/app_settings";
import type { ChatTab } from "../tabs/tab_model";

export interface AttentionRecord {
  kind: "completed" | "error";
  count: number;
}

export interface AttentionTexts {
  completedSuffix: string;
  failedSuffix: string;
  completionBody: string;
  failureBody: string;
  open: string;
  completedTitle: string;
  failedTitle: string;
}

const ZH: AttentionTexts = {
  completedSuffix: "已完成",
  failedSuffix: "出错了",
  completionBody: "AI 已完成回复。",
  failureBody: "会话执行中发生错误。",
  open: "打开",
  completedTitle: "后台会话已完成",
  failedTitle: "后台会话出错",
};

const EN: AttentionTexts = {
  completedSuffix: "completed",
  failedSuffix: "failed",
  completionBody: "The AI reply is complete.",
  failureBody: "The session encountered an error.",
  open: "Open",
  completedTitle: "Background Session Completed",
  failedTitle: "Background Session Failed",
};

export function getAttentionText(locale: string): AttentionTexts {
  return locale === "zh-CN" ? ZH : EN;
}

export interface ObservedTab {
  completionSeq: number;
  phase: string | null;
}

export type AttentionEvent = { tabId: string; kind: "completed" | "error" };

/** The completion and failure events of tabs the user is not looking at, since the last observation. */
export function detectAttentionEvents(
  tabs: readonly ChatTab[],
  observed: Map<string, ObservedTab>,
  isSeen: (tab: ChatTab) => boolean,
): AttentionEvent[] {
  const events: AttentionEvent[] = [];
  for (const tab of tabs) {
    const previous = observed.get(tab.id);
    const seq = Number.isFinite(tab.dynamicIslandCompletionSeq) && tab.dynamicIslandCompletionSeq > 0 ? tab.dynamicIslandCompletionSeq : 0;
    const phase = tab.sessionPhase;
    if (previous && !isSeen(tab)) {
      if (seq > previous.completionSeq) events.push({ tabId: tab.id, kind: "completed" });
      if (phase === "error" && previous.phase !== null && previous.phase !== "error" && previous.phase !== "ready") events.push({ tabId: tab.id, kind: "error" });
    }
    observed.set(tab.id, { completionSeq: seq, phase });
  }
  for (const id of [...observed.keys()]) if (!tabs.some((tab) => tab.id === id)) observed.delete(id);
  return events;
}

/** Adds one event to the records (badges on) and clears the records of seen or closed tabs. */
export function applyAttentionEvents(
  records: Record<string, AttentionRecord>,
  events: readonly AttentionEvent[],
  tabs: readonly ChatTab[],
  isSeen: (tab: ChatTab) => boolean,
  badgesEnabled: boolean,
): Record<string, AttentionRecord> {
  if (!badgesEnabled) return Object.keys(records).length === 0 ? records : {};
  const next: Record<string, AttentionRecord> = {};
  for (const tab of tabs) {
    const record = records[tab.id];
    if (record && !isSeen(tab)) next[tab.id] = record;
  }
  for (const event of events) {
    const record = next[event.tabId];
    next[event.tabId] = { kind: event.kind, count: (record?.count ?? 0) + 1 };
  }
  const same = Object.keys(next).length === Object.keys(records).length && Object.entries(next).every(([id, record]) => records[id] === record);
  return same ? records : next;
}

export function syncTaskbarBadge(records: Record<string, AttentionRecord>, badgesEnabled: boolean): void {
  const values = Object.values(records);
  const count = badgesEnabled ? values.reduce((sum, record) => sum + record.count, 0) : 0;
  setTaskbarAttentionBadge({ count, hasError: values.some((record) => record.kind === "error") }).catch((error: unknown) =>
    appLog("warn", "tab-attention", "failed to sync taskbar badge", error),
  );
}

export function cutLabel(label: string): string {
  return label.length > 40 ? `${label.slice(0, 40)}...` : label;
}

/** A system notification for a tab; false when none was shown. */
export async function notifyTab(tab: ChatTab, kind: "completed" | "error", texts: AttentionTexts, settings: AppSettings): Promise<boolean> {
  if (settings.tabCompletionSystemNotificationEnabled === false || settings.dynamicIslandEnabled === true) return false;
  try {
    return await sendTabSystemNotification({
      title: `${tab.label} ${kind === "completed" ? texts.completedSuffix : texts.failedSuffix}`,
      body: kind === "completed" ? texts.completionBody : texts.failureBody,
      tabId: tab.id,
    });
  } catch {
    return false;
  }
}
