// The main window feeds its state to the dynamic island: running tabs as
// tasks, the pending approval, and a short-lived jump card when a reply
// completes in a tab.
import { useEffect } from "react";
import { create } from "zustand";
import { appLog } from "../../api/app_log";
import { focusChatTab, respondToServerRequest } from "../../api/command_table";
import { emitDynamicIslandApprovalUpdated } from "../../api/island_api";
import { listenDynamicIslandApprovalUpdated, listenFloatingIslandCommand } from "../../api/events";
import { createEmptyDynamicIslandSnapshot, DYNAMIC_ISLAND_HEARTBEAT_MS, publishDynamicIslandSnapshot, snapshotSignature, type DynamicIslandSnapshot, type IslandTask } from "../../api/island_snapshot";
import { asRecord, type JsonRecord } from "../../api/normalize";
import { workspaceName } from "../../api/workspace_api";
import { buildServerApprovalResult, type ApprovalKind } from "../../chat/approvals";
import { useAppShellStore } from "../app_store";
import { useChatTabsStore } from "../tabs/chat_tabs_store";
import type { ChatTab } from "../tabs/tab_model";

export interface JumpEvent {
  eventId: string;
  tabId: string;
  title: string;
  message: string | null;
}

export const useIslandStore = create<{ approvals: Record<string, JsonRecord>; jumps: JumpEvent[] }>(() => ({ approvals: {}, jumps: [] }));

export function setTabPendingApproval(tabId: string, approval: JsonRecord | null): void {
  const current = useIslandStore.getState().approvals;
  if (approval === null) {
    if (!(tabId in current)) return;
    const next = { ...current };
    delete next[tabId];
    useIslandStore.setState({ approvals: next });
  } else if (JSON.stringify(current[tabId]) !== JSON.stringify(approval)) {
    useIslandStore.setState({ approvals: { ...current, [tabId]: approval } });
  }
  void emitDynamicIslandApprovalUpdated({ tabId, approval }).catch(() => undefined);
}

function cleanTitle(text: string): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  if (collapsed.length === 0) return "zazava";
  return collapsed.length > 80 ? `${collapsed.slice(0, 80)}…` : collapsed;
}

function cleanLine(text: string | null): string | null {
  const collapsed = (text ?? "").replace(/\s+/g, " ").trim();
  if (collapsed.length === 0) return null;
  return collapsed.length > 110 ? `${collapsed.slice(0, 110)}…` : collapsed;
}

const running = (tab: ChatTab) => tab.sessionPhase === "sending" || tab.sessionPhase === "streaming";

export function buildIslandSnapshot(input: {
  enabled: boolean;
  liveActivity: boolean;
  idleCollapse: boolean;
  tabs: ChatTab[];
  activeTabId: string | null;
  approval: JsonRecord | null;
  jump: JumpEvent | null;
}): DynamicIslandSnapshot {
  if (!input.enabled) return createEmptyDynamicIslandSnapshot();
  const current = input.tabs.find((tab) => tab.id === input.activeTabId) ?? input.tabs.find(running) ?? input.tabs[0] ?? null;
  const runningTabs = input.liveActivity
    ? input.tabs.filter(running).sort((a, b) => (a.id === input.activeTabId ? -1 : b.id === input.activeTabId ? 1 : a.label.localeCompare(b.label)))
    : [];
  const tasks: IslandTask[] = runningTabs.map((tab) => ({
    id: tab.id,
    title: cleanTitle(tab.label),
    subtitle: cleanLine(tab.dynamicIslandLivePreview ?? workspaceName(tab.workspace)),
    status: "running",
    timestamp: null,
    agent: tab.dynamicIslandLivePreview ? "AI / Live" : null,
  }));
  const base = createEmptyDynamicIslandSnapshot();
  const compact = {
    title: cleanTitle(runningTabs[0]?.label ?? current?.label ?? "zazava"),
    count: tasks.length > 0 ? tasks.length : null,
    tone: tasks.length > 0 ? "work" : "idle",
  };
  const snapshot: DynamicIslandSnapshot = { ...base, visible: true, pinned: true, compact, tasks };
  if (input.approval) return { ...snapshot, mode: "approve", visibility: "expanded", permissionRequest: input.approval };
  if (input.jump) return { ...snapshot, mode: "jump", visibility: "expanded", jump: input.jump };
  return { ...snapshot, mode: "compact", visibility: input.idleCollapse ? "collapsed" : "expanded" };
}

export function useIslandPublisher(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  const main = useAppShellStore((state) => state.windowContext.kind === "main");
  useEffect(() => {
    if (!ready || !main) return undefined;
    let lastSignature: string | null = null;
    let frame: ReturnType<typeof setTimeout> | null = null;
    let counter = 0;
    let jumpTimer: ReturnType<typeof setTimeout> | null = null;
    const seqs = new Map<string, number>();
    const compute = () => {
      const shell = useAppShellStore.getState();
      const settings = shell.settings;
      const { approvals, jumps } = useIslandStore.getState();
      return buildIslandSnapshot({
        enabled: settings.dynamicIslandEnabled === true,
        liveActivity: settings.dynamicIslandLiveActivityEnabled !== false,
        idleCollapse: settings.dynamicIslandIdleBehavior === "autoCollapse",
        tabs: useChatTabsStore.getState().tabs,
        activeTabId: shell.activeTabId,
        approval: Object.values(approvals)[0] ?? null,
        jump: jumps[0] ?? null,
      });
    };
    const schedule = () => {
      if (frame !== null) return;
      frame = setTimeout(() => {
        frame = null;
        const snapshot = compute();
        const signature = snapshotSignature(snapshot);
        if (signature === lastSignature) return;
        lastSignature = signature;
        void publishDynamicIslandSnapshot(snapshot).catch(() => undefined);
      }, 16);
    };
    const armJumpTimer = () => {
      if (jumpTimer !== null || useIslandStore.getState().jumps.length === 0) return;
      jumpTimer = setTimeout(() => {
        jumpTimer = null;
        if (Object.keys(useIslandStore.getState().approvals).length > 0) {
          armJumpTimer();
          return;
        }
        useIslandStore.setState({ jumps: useIslandStore.getState().jumps.slice(1) });
        armJumpTimer();
      }, 7_000);
    };
    const onTabs = () => {
      const enabled = useAppShellStore.getState().settings.dynamicIslandEnabled === true;
      const tabs = useChatTabsStore.getState().tabs;
      for (const tab of tabs) {
        const previous = seqs.get(tab.id);
        if (enabled && previous !== undefined && tab.dynamicIslandCompletionSeq > previous) {
          counter += 1;
          const jumps = useIslandStore.getState().jumps;
          useIslandStore.setState({ jumps: [...jumps, { eventId: `${tab.id}:${Date.now()}:${counter}`, tabId: tab.id, title: cleanTitle(tab.label), message: cleanLine(workspaceName(tab.workspace)) }] });
          armJumpTimer();
        }
        seqs.set(tab.id, tab.dynamicIslandCompletionSeq);
      }
      const jumps = useIslandStore.getState().jumps.filter((jump) => tabs.some((tab) => tab.id === jump.tabId));
      if (jumps.length !== useIslandStore.getState().jumps.length) useIslandStore.setState({ jumps });
      schedule();
    };
    onTabs();
    const releases = [useChatTabsStore.subscribe(onTabs), useIslandStore.subscribe(schedule), useAppShellStore.subscribe(schedule)];
    const heartbeat = setInterval(() => {
      if (useAppShellStore.getState().settings.dynamicIslandEnabled === true) void publishDynamicIslandSnapshot(compute(), { force: true }).catch(() => undefined);
    }, DYNAMIC_ISLAND_HEARTBEAT_MS);
    releases.push(
      listenDynamicIslandApprovalUpdated(({ tabId, approval }) => {
        const current = useIslandStore.getState().approvals;
        if (approval === null) {
          const next = { ...current };
          delete next[tabId];
          useIslandStore.setState({ approvals: next });
        } else if (JSON.stringify(current[tabId]) !== JSON.stringify(approval)) useIslandStore.setState({ approvals: { ...current, [tabId]: approval } });
      }),
      listenFloatingIslandCommand((payload) => {
        const command = asRecord(payload);
        if (command.type === "approval.respond" || command.command === "approval.respond") {
          const decision = command.decision;
          if (decision !== "accept" && decision !== "decline") return;
          const approval = Object.values(useIslandStore.getState().approvals).find((entry) => String(entry.requestId) === String(command.id));
          if (!approval) return;
          void respondToServerRequest({
            workspaceId: approval.workspaceId,
            requestId: approval.requestId,
            threadId: approval.threadId,
            result: buildServerApprovalResult({ kind: approval.kind as ApprovalKind, permissions: (approval.permissions as JsonRecord | null) ?? null }, decision),
            profileId: approval.profileId,
            supplierId: approval.supplierId,
            realProviderOverride: approval.realProviderOverride,
            sessionProfileId: approval.sessionProfileId,
          }).catch(() => undefined);
        } else if (command.type === "jump.open" || command.command === "jump.open") {
          const jump = useIslandStore.getState().jumps.find((entry) => entry.eventId === command.id);
          if (!jump) return;
          focusChatTab({ tabId: jump.tabId, revealLatest: true }).catch((error: unknown) => appLog("warn", "dynamic-island", "[zazava dynamic-island] failed to foreground jump target", error));
        }
      }),
    );
    return () => {
      releases.forEach((release) => release());
      clearInterval(heartbeat);
      if (frame) clearTimeout(frame);
      if (jumpTimer) clearTimeout(jumpTimer);
    };
  }, [ready, main]);
}
