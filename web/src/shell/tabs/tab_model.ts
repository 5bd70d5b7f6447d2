// The chat tab record and the pure operations on the tab list: opening,
// patching, closing (with the choice of the next active tab), ordering,
// colours, and the persisted form of the open tabs.
import { workspaceName, workspacePath } from "../../api/workspace_api";
import { createFrontendId } from "../../api/ids";
import { asRecord, isPlainObject, type JsonRecord } from "../../api/normalize";
import { normalizeServiceTier } from "../../api/settings/thread_stores";
import type { WorkspaceEntry } from "../../api/workspace_api";
import {
  cloneComposerDocument,
  composerDocumentsEqual,
  normalizeComposerDocumentDraft,
  type ComposerDocument,
  type PreparedMessage,
} from "../../composer/composer_document";
import { normalizeWorkspacePath } from "../../settings/route_resolution";

export type SessionPhase = "connecting" | "restoring" | "resuming" | "switching" | "sending" | "streaming" | "ready" | "error";

export interface ChatTab {
  id: string;
  workspace: WorkspaceEntry;
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
  serviceTier: string | null;
  threadId: string | null;
  label: string;
  hostWindowId: string;
  windowMode: "main" | "detached";
  accessMode: string | null;
  terminalRuntimeModeOverride: "attached" | "detached" | null;
  tabColor: string | null;
  sessionPhase: SessionPhase | null;
  restorePending: boolean;
  worktreeProvisioning: JsonRecord | null;
  initialPrompt: string | null;
  initialPreparedMessage: PreparedMessage | null;
  initialModelOverride: string | null;
  initialThinkingOverride: string | null;
  initialPlanModeEnabled: boolean | null;
  initialGoalComposeMode: boolean | null;
  initialEnvironmentProfileIds: string[] | null;
  composerDocument: ComposerDocument | null;
  messageQueue: PreparedMessage[];
  queueAutoDrainPaused: boolean;
  messageScrollTop: number | null;
  sidebarScrollTop: number | null;
  browserCurrentUrl: string | null;
  browserInputUrl: string | null;
  browserHistory: string[];
  browserHistoryIndex: number | null;
  browserAudioMuted: boolean;
  browserSharedWithSideChats: boolean;
  threadBootstrapThreadId: string | null;
  dynamicIslandLivePreview: string | null;
  dynamicIslandCompletionSeq: number;
}

export const TAB_COLOR_PRESETS = [
  "#e11d48", "#3f8fc4", "#40b879", "#fb8500", "#c0268d", "#228be6", "#22c55e", "#fff100",
  "#8a2be2", "#6f5cc2", "#00ed28", "#d6ba8a", "#f000e8", "#18d9d9", "#7ec8e3", "#b5b5b5",
] as const;

export function normalizeTabColor(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(trimmed);
  if (short) return `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}`.toLowerCase();
  return /^#[0-9a-f]{6}$/i.test(trimmed) ? trimmed.toLowerCase() : null;
}

export function createChatTab(fields: Partial<ChatTab> & Pick<ChatTab, "workspace" | "profileId">): ChatTab {
  return {
    id: createFrontendId(),
    supplierId: null,
    realProviderOverride: null,
    serviceTier: null,
    threadId: null,
    label: workspaceName(fields.workspace),
    hostWindowId: "main",
    windowMode: "main",
    accessMode: null,
    terminalRuntimeModeOverride: null,
    tabColor: null,
    sessionPhase: null,
    restorePending: false,
    worktreeProvisioning: null,
    initialPrompt: null,
    initialPreparedMessage: null,
    initialModelOverride: null,
    initialThinkingOverride: null,
    initialPlanModeEnabled: null,
    initialGoalComposeMode: null,
    initialEnvironmentProfileIds: null,
    composerDocument: null,
    messageQueue: [],
    queueAutoDrainPaused: false,
    messageScrollTop: null,
    sidebarScrollTop: null,
    browserCurrentUrl: null,
    browserInputUrl: null,
    browserHistory: [],
    browserHistoryIndex: null,
    browserAudioMuted: false,
    browserSharedWithSideChats: false,
    threadBootstrapThreadId: null,
    dynamicIslandLivePreview: null,
    dynamicIslandCompletionSeq: 0,
    ...fields,
  };
}

/** The order's ids that still exist, then the tabs not yet listed. */
export function normalizeTabOrder(order: readonly string[], tabs: readonly ChatTab[]): string[] {
  const ids = new Set(tabs.map((tab) => tab.id));
  const seen = new Set<string>();
  const result: string[] = [];
  for (const id of order) {
    if (ids.has(id) && !seen.has(id)) {
      seen.add(id);
      result.push(id);
    }
  }
  for (const tab of tabs) if (!seen.has(tab.id)) result.push(tab.id);
  return result;
}

export function orderedTabs(tabs: readonly ChatTab[], order: readonly string[]): ChatTab[] {
  const position = new Map(order.map((id, index) => [id, index]));
  return tabs
    .map((tab, index) => ({ tab, index }))
    .sort((a, b) => (position.get(a.tab.id) ?? Infinity) - (position.get(b.tab.id) ?? Infinity) || a.index - b.index)
    .map((entry) => entry.tab);
}

export function setTabOrderFromIds(ids: readonly string[]): string[] {
  return [...new Set(ids.filter((id) => typeof id === "string" && id.length > 0))];
}

/** Moves the dragged tab to the target's place within the visible subset; the subset keeps its place in the full order. */
export function moveTabWithinSubset(order: readonly string[], draggedId: string, targetId: string, visibleIds: readonly string[]): string[] {
  const visible = order.filter((id) => visibleIds.includes(id));
  const from = visible.indexOf(draggedId);
  const to = visible.indexOf(targetId);
  if (from < 0 || to < 0 || from === to) return [...order];
  const moved = [...visible];
  moved.splice(from, 1);
  moved.splice(to, 0, draggedId);
  const firstIndex = order.findIndex((id) => visibleIds.includes(id));
  const rest = order.filter((id) => !visibleIds.includes(id));
  const before = rest.filter((id) => order.indexOf(id) < firstIndex);
  const after = rest.filter((id) => order.indexOf(id) > firstIndex);
  return [...before, ...moved, ...after];
}

/**
 * The tab that becomes active when the active one closes: the first after it
 * hosted here and not pending restore, else the nearest before it; then the
 * same search accepting pending tabs.
 */
export function chooseNextActiveTab(ordered: readonly ChatTab[], closedIds: ReadonlySet<string>, activeId: string, hostWindowId: string): string | null {
  const index = ordered.findIndex((tab) => tab.id === activeId);
  const search = (acceptPending: boolean): string | null => {
    const ok = (tab: ChatTab) => !closedIds.has(tab.id) && tab.hostWindowId === hostWindowId && (acceptPending || !tab.restorePending);
    for (let cursor = index + 1; cursor < ordered.length; cursor += 1) {
      const tab = ordered[cursor];
      if (tab && ok(tab)) return tab.id;
    }
    for (let cursor = index - 1; cursor >= 0; cursor -= 1) {
      const tab = ordered[cursor];
      if (tab && ok(tab)) return tab.id;
    }
    return null;
  };
  return search(false) ?? search(true);
}

const PATCHABLE_FIELDS: ReadonlyArray<keyof ChatTab> = [
  "threadId", "profileId", "supplierId", "realProviderOverride", "serviceTier", "workspace", "hostWindowId", "windowMode",
  "accessMode", "terminalRuntimeModeOverride", "browserCurrentUrl", "browserInputUrl", "browserHistory", "browserHistoryIndex",
  "browserAudioMuted", "browserSharedWithSideChats", "initialPrompt", "initialPreparedMessage", "initialModelOverride",
  "initialThinkingOverride", "initialPlanModeEnabled", "initialGoalComposeMode", "initialEnvironmentProfileIds",
  "threadBootstrapThreadId", "composerDocument", "tabColor", "worktreeProvisioning", "sessionPhase", "restorePending",
  "messageQueue", "queueAutoDrainPaused", "messageScrollTop", "sidebarScrollTop", "dynamicIslandLivePreview",
  "dynamicIslandCompletionSeq", "label",
];

function fieldEqual(key: keyof ChatTab, a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (key === "composerDocument") return composerDocumentsEqual(a as ComposerDocument | null, b as ComposerDocument | null);
  if (key === "browserHistory" || key === "worktreeProvisioning" || key === "messageQueue" || key === "initialEnvironmentProfileIds") {
    return JSON.stringify(a) === JSON.stringify(b);
  }
  return false;
}

/** Merges a patch; returns the same tab object when every field is equal. */
export function patchTab(tab: ChatTab, patch: Partial<ChatTab> & { title?: string }): ChatTab {
  const next: Partial<ChatTab> = {};
  let changed = false;
  const normalized: Partial<ChatTab> = { ...patch };
  if (patch.title !== undefined) normalized.label = patch.title;
  if (patch.tabColor !== undefined) normalized.tabColor = normalizeTabColor(patch.tabColor);
  if (patch.composerDocument !== undefined) normalized.composerDocument = cloneComposerDocument(patch.composerDocument);
  for (const key of PATCHABLE_FIELDS) {
    if (!(key in normalized) || normalized[key] === undefined) continue;
    if (fieldEqual(key, tab[key], normalized[key])) continue;
    (next as Record<string, unknown>)[key] = normalized[key];
    changed = true;
  }
  return changed ? { ...tab, ...next } : tab;
}

export interface PersistedTabEntry {
  id: string;
  workspaceId: string;
  workspaceName: string;
  workspacePath: string;
  threadId: string | null;
  threadBootstrapThreadId: string | null;
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
  serviceTier: string | null;
  hostWindowId: string;
  windowMode: "main" | "detached";
  label: string;
  accessMode: string | null;
  composerDocument: ComposerDocument | null;
  messageScrollTop: number | null;
  sidebarScrollTop: number | null;
  browserCurrentUrl: string | null;
  browserInputUrl: string | null;
  browserHistory: string[];
  browserHistoryIndex: number | null;
  browserAudioMuted: boolean;
  browserSharedWithSideChats: boolean;
  terminalRuntimeModeOverride: "attached" | "detached" | null;
  messageQueue: PreparedMessage[];
  queueAutoDrainPaused: boolean;
  tabColor: string | null;
}

export interface PersistedTabsState {
  activeTabId: string | null;
  updatedAt: number | null;
  tabs: PersistedTabEntry[];
}

export function toPersistedEntry(tab: ChatTab): PersistedTabEntry {
  return {
    id: tab.id,
    workspaceId: tab.workspace.id,
    workspaceName: workspaceName(tab.workspace),
    workspacePath: workspacePath(tab.workspace),
    threadId: tab.threadId,
    threadBootstrapThreadId: tab.threadBootstrapThreadId,
    profileId: tab.profileId,
    supplierId: tab.supplierId,
    realProviderOverride: tab.realProviderOverride,
    serviceTier: tab.serviceTier,
    hostWindowId: tab.hostWindowId,
    windowMode: tab.windowMode,
    label: tab.label,
    accessMode: tab.accessMode,
    composerDocument: cloneComposerDocument(tab.composerDocument),
    messageScrollTop: tab.messageScrollTop,
    sidebarScrollTop: tab.sidebarScrollTop,
    browserCurrentUrl: tab.browserCurrentUrl,
    browserInputUrl: tab.browserInputUrl,
    browserHistory: [...tab.browserHistory],
    browserHistoryIndex: tab.browserHistoryIndex,
    browserAudioMuted: tab.browserAudioMuted,
    browserSharedWithSideChats: tab.browserSharedWithSideChats,
    terminalRuntimeModeOverride: tab.terminalRuntimeModeOverride,
    messageQueue: tab.messageQueue,
    queueAutoDrainPaused: tab.queueAutoDrainPaused,
    tabColor: normalizeTabColor(tab.tabColor),
  };
}

export function buildPersistedTabsState(ordered: readonly ChatTab[], activeTabId: string | null, updatedAt: number | null): PersistedTabsState {
  const tabs = ordered.filter((tab) => tab.worktreeProvisioning === null).map(toPersistedEntry);
  return { activeTabId: activeTabId !== null && tabs.some((tab) => tab.id === activeTabId) ? activeTabId : null, updatedAt, tabs };
}

const IDENTITY_FIELDS: ReadonlyArray<keyof PersistedTabEntry> = [
  "id", "workspaceId", "workspaceName", "workspacePath", "threadId", "threadBootstrapThreadId", "profileId", "supplierId",
  "realProviderOverride", "serviceTier", "hostWindowId", "windowMode", "label", "accessMode", "terminalRuntimeModeOverride",
];

/** "none": equal; "immediate": identity or route changed; "delayed": only view fields changed. */
export function comparePersistedTabsStates(next: PersistedTabsState, previous: PersistedTabsState | null): "none" | "immediate" | "delayed" {
  if (previous === null) return "immediate";
  if (next.activeTabId !== previous.activeTabId || next.tabs.length !== previous.tabs.length) return "immediate";
  let viewChanged = false;
  for (let index = 0; index < next.tabs.length; index += 1) {
    const a = next.tabs[index] as PersistedTabEntry;
    const b = previous.tabs[index] as PersistedTabEntry;
    if (IDENTITY_FIELDS.some((key) => a[key] !== b[key])) return "immediate";
    const { composerDocument: documentA, ...restA } = a;
    const { composerDocument: documentB, ...restB } = b;
    if (!composerDocumentsEqual(documentA, documentB) || JSON.stringify(restA) !== JSON.stringify(restB)) viewChanged = true;
  }
  return viewChanged ? "delayed" : "none";
}


/** The stored tab state as read from local storage or the native copy; null when unusable. */
export function normalizePersistedTabsState(value: unknown): PersistedTabsState | null {
  if (!isPlainObject(value)) return null;
  const tabs: PersistedTabEntry[] = [];
  for (const raw of Array.isArray(value.tabs) ? value.tabs : []) {
    const entry = asRecord(raw);
    const required = ["id", "workspaceId", "workspaceName", "workspacePath", "profileId", "label"];
    if (!required.every((key) => typeof entry[key] === "string")) continue;
    if (entry.hostWindowId !== undefined && typeof entry.hostWindowId !== "string") continue;
    const text = (key: string) => (typeof entry[key] === "string" && (entry[key]).length > 0 ? (entry[key]) : null);
    const number = (key: string) => (typeof entry[key] === "number" && Number.isFinite(entry[key]) ? (entry[key]) : null);
    tabs.push({
      id: entry.id as string,
      workspaceId: entry.workspaceId as string,
      workspaceName: entry.workspaceName as string,
      workspacePath: entry.workspacePath as string,
      threadId: text("threadId"),
      threadBootstrapThreadId: text("threadBootstrapThreadId"),
      profileId: entry.profileId as string,
      supplierId: text("supplierId"),
      realProviderOverride: text("realProviderOverride"),
      serviceTier: normalizeServiceTier(entry.serviceTier ?? entry.service_tier),
      hostWindowId: text("hostWindowId") ?? "main",
      windowMode: entry.windowMode === "detached" ? "detached" : "main",
      label: entry.label as string,
      accessMode: text("accessMode"),
      composerDocument: normalizeComposerDocumentDraft(entry.composerDocument),
      messageScrollTop: number("messageScrollTop"),
      sidebarScrollTop: number("sidebarScrollTop"),
      browserCurrentUrl: text("browserCurrentUrl"),
      browserInputUrl: text("browserInputUrl"),
      browserHistory: Array.isArray(entry.browserHistory) ? entry.browserHistory.filter((url): url is string => typeof url === "string") : [],
      browserHistoryIndex: number("browserHistoryIndex"),
      browserAudioMuted: entry.browserAudioMuted === true,
      browserSharedWithSideChats: entry.browserSharedWithSideChats === true,
      terminalRuntimeModeOverride: entry.terminalRuntimeModeOverride === "attached" || entry.terminalRuntimeModeOverride === "detached" ? entry.terminalRuntimeModeOverride : null,
      messageQueue: Array.isArray(entry.messageQueue) ? (entry.messageQueue as PreparedMessage[]) : [],
      queueAutoDrainPaused: entry.queueAutoDrainPaused === true,
      tabColor: normalizeTabColor(entry.tabColor),
    });
  }
  const activeTabId = typeof value.activeTabId === "string" && tabs.some((tab) => tab.id === value.activeTabId) ? value.activeTabId : null;
  const updatedAt = typeof value.updatedAt === "number" && Number.isFinite(value.updatedAt) ? value.updatedAt : null;
  return { activeTabId, updatedAt, tabs };
}

/** Local copy when there is no native one, and the newer one otherwise (local on a tie). */
export function chooseRememberedTabsState(local: PersistedTabsState | null, native: PersistedTabsState | null): { chosen: PersistedTabsState | null; source: "local" | "native" | null } {
  if (local === null) return { chosen: native, source: native ? "native" : null };
  if (native === null) return { chosen: local, source: "local" };
  return (native.updatedAt ?? 0) > (local.updatedAt ?? 0) ? { chosen: native, source: "native" } : { chosen: local, source: "local" };
}

/** Rebuilds live tabs from a stored state; entries whose workspace is gone are dropped. */
export function reconcileStoredTabs(
  stored: PersistedTabsState,
  live: readonly ChatTab[],
  workspaces: readonly WorkspaceEntry[],
  routeFor: (workspaceId: string, threadId: string) => { providerId: string; supplierId: string | null; realProviderOverride: string | null; serviceTier: string | null } | null,
): ChatTab[] {
  const liveById = new Map(live.map((tab) => [tab.id, tab]));
  const result: ChatTab[] = [];
  for (const entry of stored.tabs) {
    const workspace =
      workspaces.find((candidate) => candidate.id === entry.workspaceId) ??
      workspaces.find((candidate) => normalizeWorkspacePath(workspacePath(candidate)) === normalizeWorkspacePath(entry.workspacePath));
    if (!workspace) continue;
    const existing = liveById.get(entry.id);
    let route = { profileId: entry.profileId, supplierId: entry.supplierId, realProviderOverride: entry.realProviderOverride, serviceTier: entry.serviceTier };
    if (existing) route = { profileId: existing.profileId, supplierId: existing.supplierId, realProviderOverride: existing.realProviderOverride, serviceTier: existing.serviceTier };
    else if (entry.threadId) {
      const stored = routeFor(workspace.id, entry.threadId);
      if (stored) route = { profileId: stored.providerId, supplierId: stored.supplierId, realProviderOverride: stored.realProviderOverride, serviceTier: stored.serviceTier ?? entry.serviceTier };
    }
    const base = existing ?? createChatTab({ workspace, profileId: route.profileId, id: entry.id });
    const rebuilt = patchTab(base, {
      workspace,
      ...route,
      threadId: entry.threadId,
      threadBootstrapThreadId: entry.threadBootstrapThreadId,
      hostWindowId: entry.hostWindowId,
      windowMode: entry.windowMode,
      label: entry.label,
      accessMode: entry.accessMode,
      composerDocument: entry.composerDocument,
      messageScrollTop: entry.messageScrollTop,
      sidebarScrollTop: entry.sidebarScrollTop,
      browserCurrentUrl: entry.browserCurrentUrl,
      browserInputUrl: entry.browserInputUrl,
      browserHistory: entry.browserHistory,
      browserHistoryIndex: entry.browserHistoryIndex,
      browserAudioMuted: entry.browserAudioMuted,
      browserSharedWithSideChats: entry.browserSharedWithSideChats,
      terminalRuntimeModeOverride: entry.terminalRuntimeModeOverride,
      messageQueue: entry.messageQueue,
      queueAutoDrainPaused: existing ? existing.queueAutoDrainPaused : entry.messageQueue.length > 0 || entry.queueAutoDrainPaused,
      tabColor: entry.tabColor,
    });
    result.push(rebuilt);
  }
  const storedIds = new Set(result.map((tab) => tab.id));
  const keptLive = live.filter((tab) => storedIds.has(tab.id)).map((tab) => result.find((candidate) => candidate.id === tab.id) as ChatTab);
  const added = result.filter((tab) => !liveById.has(tab.id));
  const next = [...keptLive, ...added];
  return next.length === live.length && next.every((tab, index) => tab === live[index]) ? (live as ChatTab[]) : next;
}
