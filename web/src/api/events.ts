// The front end's subscriptions to native events, one shared channel per
// event name. Normalising subscriptions apply their normaliser inside their
// own callback, so a malformed payload affects only them.
import type { UnlistenFn } from "../bridge/globals";
import { appLog } from "./app_log";
import { EventChannel, listenOwnRegistration, type EventCallback } from "./event_channel";
import type { AppServerEvent } from "./journal_api";
import {
  asFlag,
  asNumber,
  asNumberOrNull,
  asRecord,
  asText,
  asTextOrNull,
  isFiniteNumber,
  isPlainObject,
  type JsonRecord,
} from "./normalize";
import { normalizePetStore, type PetStore } from "./records/pets";
import { normalizeStatusCardRuntimeSnapshot, type StatusCardRuntimeSnapshot } from "./records/status_cards";
import { normalizeTerminalServiceActivation, type TerminalServiceActivation } from "./records/terminal";
import { RevisionGatedPublisher } from "./revision_gate";
import { invokeCommand, isDesktopRuntime } from "./runtime";
import { normalizeAppSettings, type AppSettings } from "./settings/app_settings";

export const EVENT_NAMES = {
  appServerEvent: "zazava://app-server-event",
  terminalOutput: "terminal-output",
  terminalExit: "terminal-exit",
  terminalServiceActivation: "zazava://terminal-service-activation",
  statusCardRuntimeUpdated: "zazava://status-card-runtime-updated",
  threadTelemetryUpdated: "zazava://thread-telemetry-updated",
  browserHostUpdated: "zazava://browser-host-updated",
  browserPageEvent: "zazava://browser-page-event",
  internalMcpDiagnosticsUpdated: "zazava://internal-mcp-diagnostics-updated",
  detachedWorkspaceDiagnosticsUpdated: "zazava://detached-workspace-diagnostics-updated",
  petStoreUpdated: "zazava://pet-store-updated",
  petActionEnqueued: "zazava://pet-action-enqueued",
  dictationDownload: "dictation-download",
  dictationEvent: "dictation-event",
  floatingIslandCommand: "zazava://floating-island-command",
  dynamicIslandApprovalUpdated: "zazava://dynamic-island-approval-updated",
  dynamicIslandSnapshotUpdated: "zazava://dynamic-island-snapshot-updated",
  appSettingsUpdated: "zazava://app-settings-updated",
  modelInstructionsStoreUpdated: "zazava://model-instructions-thread-store-updated",
  modelCapacityRetryStoreUpdated: "zazava://model-capacity-retry-thread-store-updated",
  modelCapacityRetryRuntimeUpdated: "zazava://model-capacity-retry-runtime-updated",
  updaterCheck: "zazava://updater-check",
  symphonyStoreUpdated: "zazava://symphony-store-updated",
  workspaceThreadScan: "zazava://workspace-thread-scan",
  workspaceOpenRequested: "zazava://workspace-open-requested",
  configImportRequested: "zazava://config-import-requested",
  appControlEvent: "zazava://app-control-event",
  chatLayoutUpdated: "zazava://chat-layout-updated",
  browserHostAttachRequest: "zazava://browser-host-attach-request",
} as const;

const channels = new Map<string, EventChannel<unknown>>();

function channel<T>(name: string): EventChannel<T> {
  let existing = channels.get(name);
  if (!existing) {
    existing = new EventChannel<unknown>(name);
    channels.set(name, existing);
  }
  return existing as EventChannel<T>;
}

/** A subscription to the shared channel of one event name. */
export function subscribeToEvent<T = unknown>(name: string, callback: EventCallback<T>): UnlistenFn {
  return channel<T>(name).subscribe(callback);
}

function asSent<T>(name: string) {
  return (callback: EventCallback<T>): UnlistenFn => channel<T>(name).subscribe(callback);
}

function normalized<T>(name: string, normalize: (payload: unknown) => T | null) {
  return (callback: EventCallback<T>): UnlistenFn =>
    channel<unknown>(name).subscribe((payload) => {
      const value = normalize(payload);
      if (value !== null) callback(value);
    });
}

function signal(name: string) {
  return (callback: () => void): UnlistenFn => channel<unknown>(name).subscribe(() => callback());
}

export function listenAppServerEvents(callback: EventCallback<AppServerEvent>): Promise<UnlistenFn> {
  return channel<AppServerEvent>(EVENT_NAMES.appServerEvent).subscribeAfterStart(callback);
}

export const listenTerminalOutput = asSent<unknown>(EVENT_NAMES.terminalOutput);
export const listenTerminalExit = asSent<unknown>(EVENT_NAMES.terminalExit);
export const listenThreadTelemetryUpdated = asSent<unknown>(EVENT_NAMES.threadTelemetryUpdated);
export const listenDictationDownload = asSent<unknown>(EVENT_NAMES.dictationDownload);
export const listenDictationEvents = asSent<unknown>(EVENT_NAMES.dictationEvent);
export const listenFloatingIslandCommand = asSent<unknown>(EVENT_NAMES.floatingIslandCommand);
export const listenPetActionEnqueued = signal(EVENT_NAMES.petActionEnqueued);
export const listenUpdaterCheck = signal(EVENT_NAMES.updaterCheck);
export const listenSymphonyStoreInvalidated = signal(EVENT_NAMES.symphonyStoreUpdated);

export const listenTerminalServiceActivation = normalized<TerminalServiceActivation>(
  EVENT_NAMES.terminalServiceActivation,
  normalizeTerminalServiceActivation,
);

export const listenStatusCardRuntimeUpdated = normalized<StatusCardRuntimeSnapshot>(
  EVENT_NAMES.statusCardRuntimeUpdated,
  normalizeStatusCardRuntimeSnapshot,
);

export const listenPetStoreUpdated = normalized<PetStore>(EVENT_NAMES.petStoreUpdated, normalizePetStore);

export interface InternalMcpDiagnostics {
  infoPath: string | null;
  infoFilePresent: boolean;
  brokerReachable: boolean;
  brokerPid: number | null;
  brokerPort: number | null;
  brokerStartedAtMs: number | null;
  activeTabId: string | null;
  workspaceId: string | null;
  threadId: string | null;
  profileId: string | null;
  supplierId: string | null;
  realProviderOverride: string | null;
  browserSessionBound: boolean;
  browserBinding: JsonRecord | null;
  healthCheckPassed: boolean;
  healthCheckError: string | null;
}

export interface DiagnosticsUpdate<T> {
  requestId: string;
  status: string;
  error: string | null;
  diagnostics: T | null;
}

function normalizeInternalMcpDiagnostics(value: unknown): InternalMcpDiagnostics | null {
  if (!isPlainObject(value)) return null;
  return {
    infoPath: asTextOrNull(value.infoPath),
    infoFilePresent: asFlag(value.infoFilePresent),
    brokerReachable: asFlag(value.brokerReachable),
    brokerPid: asNumberOrNull(value.brokerPid),
    brokerPort: asNumberOrNull(value.brokerPort),
    brokerStartedAtMs: asNumberOrNull(value.brokerStartedAtMs),
    activeTabId: asTextOrNull(value.activeTabId),
    workspaceId: asTextOrNull(value.workspaceId),
    threadId: asTextOrNull(value.threadId),
    profileId: asTextOrNull(value.profileId),
    supplierId: asTextOrNull(value.supplierId),
    realProviderOverride: asTextOrNull(value.realProviderOverride),
    browserSessionBound: asFlag(value.browserSessionBound),
    browserBinding: isPlainObject(value.browserBinding) ? value.browserBinding : null,
    healthCheckPassed: asFlag(value.healthCheckPassed),
    healthCheckError: asTextOrNull(value.healthCheckError),
  };
}

function diagnosticsUpdate<T>(normalizeDiagnostics: (value: unknown) => T | null) {
  return (payload: unknown): DiagnosticsUpdate<T> => {
    const raw = asRecord(payload);
    return {
      requestId: asText(raw.requestId),
      status: asText(raw.status),
      error: asTextOrNull(raw.error),
      diagnostics: normalizeDiagnostics(raw.diagnostics),
    };
  };
}

export const listenInternalMcpDiagnosticsUpdated = normalized(
  EVENT_NAMES.internalMcpDiagnosticsUpdated,
  diagnosticsUpdate(normalizeInternalMcpDiagnostics),
);

export const listenDetachedWorkspaceDiagnosticsUpdated = normalized(
  EVENT_NAMES.detachedWorkspaceDiagnosticsUpdated,
  diagnosticsUpdate((value) => (isPlainObject(value) ? value : null)),
);

export const listenAppSettingsUpdated = normalized<AppSettings>(EVENT_NAMES.appSettingsUpdated, (payload) =>
  normalizeAppSettings(payload),
);

export const listenWorkspaceOpenRequested = normalized<{ paths: string[] }>(
  EVENT_NAMES.workspaceOpenRequested,
  (payload) => {
    const paths = asRecord(payload).paths;
    return {
      paths: (Array.isArray(paths) ? paths : []).filter(
        (path): path is string => typeof path === "string" && path.length > 0,
      ),
    };
  },
);

export function normalizeConfigImportCount(payload: unknown): number {
  const count = asRecord(payload).count;
  return isFiniteNumber(count) && count > 0 ? Math.floor(count) : 0;
}

export const listenConfigImportRequested = normalized<{ count: number }>(
  EVENT_NAMES.configImportRequested,
  (payload) => ({ count: normalizeConfigImportCount(payload) }),
);

export interface BrowserHostUpdate {
  hostWindowId: string;
  webviewLabel: string;
  workspaceId: string | null;
  threadId: string | null;
  url: string | null;
  urlRevision: number;
  navigationIntentId: string | null;
  phase: string;
  error: string | null;
}

export const listenBrowserHostUpdated = normalized<BrowserHostUpdate>(EVENT_NAMES.browserHostUpdated, (payload) => {
  const raw = asRecord(payload);
  return {
    hostWindowId: asText(raw.hostWindowId),
    webviewLabel: asText(raw.webviewLabel),
    workspaceId: asTextOrNull(raw.workspaceId),
    threadId: asTextOrNull(raw.threadId),
    url: asTextOrNull(raw.url),
    urlRevision: asNumber(raw.urlRevision),
    navigationIntentId: asTextOrNull(raw.navigationIntentId),
    phase: asText(raw.phase),
    error: asTextOrNull(raw.error),
  };
});

export const listenBrowserPageEvent = normalized(EVENT_NAMES.browserPageEvent, (payload) => {
  const raw = asRecord(payload);
  return {
    hostWindowId: asText(raw.hostWindowId),
    webviewLabel: asText(raw.webviewLabel),
    eventType: asText(raw.eventType),
    pageUrl: asTextOrNull(raw.pageUrl),
    payload: asRecord(raw.payload),
  };
});

export const listenDynamicIslandApprovalUpdated = normalized(EVENT_NAMES.dynamicIslandApprovalUpdated, (payload) => {
  const raw = asRecord(payload);
  const tabId = asTextOrNull(raw.tabId);
  if (tabId === null) return null;
  return { tabId, approval: isPlainObject(raw.approval) ? raw.approval : null };
});

export const listenWorkspaceThreadScan = normalized(EVENT_NAMES.workspaceThreadScan, (payload) => {
  const raw = asRecord(payload);
  return {
    jobId: asText(raw.jobId),
    workspaceId: asText(raw.workspaceId),
    scope: asText(raw.scope),
    phase: asText(raw.phase),
    processed: asNumber(raw.processed),
    matched: asNumber(raw.matched),
    imported: asNumber(raw.imported),
    total: asNumberOrNull(raw.total),
    threads: Array.isArray(raw.threads) ? raw.threads.filter(isPlainObject) : [],
    error: asTextOrNull(raw.error),
    emittedAt: raw.emittedAt ?? null,
  };
});

export const MODEL_CAPACITY_RETRY_PHASES = ["scheduled", "retrying", "settled", "cancelled"] as const;

export interface ModelCapacityRetryRuntimeUpdate {
  snapshot: JsonRecord;
  workspaceId: string;
  threadId: string;
  sourceTurnId: string;
  phase: (typeof MODEL_CAPACITY_RETRY_PHASES)[number];
}

export function normalizeModelCapacityRetryRuntimeUpdate(payload: unknown): ModelCapacityRetryRuntimeUpdate | null {
  const raw = asRecord(payload);
  const workspaceId = asTextOrNull(raw.workspaceId);
  const threadId = asTextOrNull(raw.threadId);
  const sourceTurnId = asTextOrNull(raw.sourceTurnId);
  const phase = raw.phase;
  if (
    workspaceId === null ||
    threadId === null ||
    sourceTurnId === null ||
    !(MODEL_CAPACITY_RETRY_PHASES as readonly unknown[]).includes(phase)
  ) {
    return null;
  }
  return {
    snapshot: asRecord(raw.snapshot),
    workspaceId,
    threadId,
    sourceTurnId,
    phase: phase as ModelCapacityRetryRuntimeUpdate["phase"],
  };
}

export function listenModelCapacityRetryRuntimeUpdates(
  callback: EventCallback<ModelCapacityRetryRuntimeUpdate>,
): UnlistenFn {
  return channel<unknown>(EVENT_NAMES.modelCapacityRetryRuntimeUpdated).subscribe((payload) => {
    const update = normalizeModelCapacityRetryRuntimeUpdate(payload);
    if (update === null) {
      appLog("warn", "model-capacity-retry", "invalid native runtime update payload", payload);
      return;
    }
    try {
      callback(update);
    } catch (error) {
      appLog("error", "model-capacity-retry", "runtime listener failed", error);
    }
  });
}

/** A per-thread store that several writers change, ordered by its revision. */
export interface RevisionedThreadStore {
  revision: number;
  entries: JsonRecord[];
}

export function normalizeRevisionedThreadStore(value: unknown): RevisionedThreadStore | null {
  if (!isPlainObject(value) || !isFiniteNumber(value.revision)) return null;
  return { revision: value.revision, entries: Array.isArray(value.entries) ? value.entries.filter(isPlainObject) : [] };
}

function revisionGatedSubscription(
  eventName: string,
  area: string,
  invalidMessage: string,
): {
  publisher: RevisionGatedPublisher<RevisionedThreadStore>;
  listen: (callback: (store: RevisionedThreadStore) => void) => UnlistenFn;
} {
  const publisher = new RevisionGatedPublisher<RevisionedThreadStore>("update listener failed", area);
  let releaseChannel: UnlistenFn | null = null;
  const listen = (callback: (store: RevisionedThreadStore) => void): UnlistenFn => {
    const unsubscribe = publisher.subscribe(callback);
    if (releaseChannel === null && isDesktopRuntime()) {
      releaseChannel = channel<unknown>(eventName).subscribe((payload) => {
        const store = normalizeRevisionedThreadStore(payload);
        if (store === null) {
          appLog("warn", area, invalidMessage, payload);
          return;
        }
        publisher.publish(store);
      });
    }
    return () => {
      unsubscribe();
      if (publisher.size === 0 && releaseChannel !== null) {
        const release = releaseChannel;
        releaseChannel = null;
        release();
      }
    };
  };
  return { publisher, listen };
}

const modelInstructions = revisionGatedSubscription(
  EVENT_NAMES.modelInstructionsStoreUpdated,
  "model-instructions",
  "invalid native update payload",
);
const modelCapacityRetry = revisionGatedSubscription(
  EVENT_NAMES.modelCapacityRetryStoreUpdated,
  "model-capacity-retry",
  "invalid native store update payload",
);

export const listenModelInstructionsUpdates = modelInstructions.listen;
export const listenModelCapacityRetryUpdates = modelCapacityRetry.listen;
export const modelInstructionsPublisher = modelInstructions.publisher;
export const modelCapacityRetryPublisher = modelCapacityRetry.publisher;

export function listenSymphonyStoreUpdated(callback: (store: unknown) => void): UnlistenFn {
  return channel<unknown>(EVENT_NAMES.symphonyStoreUpdated).subscribe(() => {
    invokeCommand("get_symphony_store").then(callback, () => undefined);
  });
}

export function listenAppControlEvents(callback: EventCallback<unknown>): Promise<UnlistenFn> {
  return listenOwnRegistration(EVENT_NAMES.appControlEvent, callback);
}

export function listenChatLayoutUpdated(
  callback: EventCallback<{ tabsState: JsonRecord; windowLayout: JsonRecord }>,
): Promise<UnlistenFn> {
  return listenOwnRegistration<unknown>(EVENT_NAMES.chatLayoutUpdated, (payload) => {
    const raw = asRecord(payload);
    callback({ tabsState: asRecord(raw.tabsState), windowLayout: asRecord(raw.windowLayout) });
  });
}

export function listenBrowserHostAttachRequestReady(
  callback: EventCallback<{
    workspaceId: string;
    threadId: string;
    url: string | null;
    requestId: string | null;
    tool: string | null;
  }>,
): Promise<UnlistenFn> {
  return listenOwnRegistration<unknown>(
    EVENT_NAMES.browserHostAttachRequest,
    (payload) => {
      const raw = asRecord(payload);
      callback({
        workspaceId: asText(raw.workspaceId),
        threadId: asText(raw.threadId),
        url: asTextOrNull(raw.url),
        requestId: asTextOrNull(raw.requestId),
        tool: asTextOrNull(raw.tool),
      });
    },
    true,
  );
}

