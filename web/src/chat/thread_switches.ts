// The page side of three per-thread switches shown with the composer: the
// Vantor model instructions, the model-capacity auto-retry (with its runtime
// notice) and the risk-control mode (with the notice for a blocked message).
// Each store is read at start and on window focus, follows its update event,
// and never goes back to a lower revision.
import { createStore, type StoreApi } from "zustand/vanilla";
import {
  getAccountGatewayRiskControl,
  getModelCapacityRetryRuntime,
  getModelCapacityRetryThreadStore,
  getModelInstructionsThreadStore,
  getRiskControlPolicyStore,
  setThreadModelCapacityRetryEnabled,
  setThreadModelInstructionsEnabled,
  setThreadRiskControlMode,
} from "../api/command_table";
import { listenModelCapacityRetryRuntimeUpdates, listenModelCapacityRetryUpdates, listenModelInstructionsUpdates, normalizeRevisionedThreadStore, type RevisionedThreadStore } from "../api/events";
import { asRecord, asText } from "../api/normalize";
import { listenRiskControlUpdates } from "../api/revision_gate";
import { isCommandUnavailable, isDesktopRuntime } from "../api/runtime";
import { MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID } from "../settings/provider_store";
import { providerUsesSupplier } from "../settings/route_resolution";

export type RiskMode = "inherit" | "off" | "observe" | "enforce";

interface SwitchStore {
  store: RevisionedThreadStore | null;
  highestRevision: number;
  loadError: string | null;
  saving: boolean;
  /** The value for a tab without thread, applied when its thread is created. */
  pending: boolean;
  /** This build has no store for the switch: it is not offered. */
  unavailable: boolean;
}

export interface ThreadSwitchesState {
  instructions: SwitchStore;
  capacity: SwitchStore;
  capacityRuntime: { workspaceId: string; threadId: string; phase: string }[];
  riskPolicies: { scopeType: string; scopeId: string; mode: string }[];
  riskEngineEnabled: boolean | null;
  blockedNoticeVisible: boolean;
  error: string | null;
}

export interface ThreadSwitchTexts {
  vantorNeedsContent: string;
  vantorLoading: string;
  vantorSaveFailed: (message: string) => string;
  vantorLoadFailed: (message: string) => string;
  retryLoading: string;
  retrySaveFailed: (message: string) => string;
  retryLoadFailed: (message: string) => string;
}

export interface ThreadSwitchContext {
  workspaceId: () => string;
  threadId: () => string | null;
  vantorInstructions: () => string;
  busy: () => boolean;
  route: () => { profileId: string | null; supplierId: string | null; realProviderOverride: string | null };
  texts: () => ThreadSwitchTexts;
}

const emptySwitch = (): SwitchStore => ({ store: null, highestRevision: -1, loadError: null, saving: false, pending: false, unavailable: false });

function entryEnabled(store: RevisionedThreadStore | null, threadId: string | null): boolean {
  if (store === null || threadId === null) return false;
  return store.entries.some((entry) => entry.threadId === threadId && entry.enabled === true);
}

/** The thread's own risk mode, the workspace's, and the one in effect. */
export function resolveRiskModes(policies: ThreadSwitchesState["riskPolicies"], workspaceId: string, threadId: string | null): { thread: RiskMode; workspace: "off" | "observe" | "enforce"; effective: "off" | "observe" | "enforce" } {
  const threadPolicy = threadId === null ? undefined : policies.find((policy) => policy.scopeType === "thread" && policy.scopeId === threadId);
  const thread = (["off", "observe", "enforce"] as const).find((mode) => mode === threadPolicy?.mode) ?? "inherit";
  const workspaceMode = policies.find((policy) => policy.scopeType === "workspace" && policy.scopeId === workspaceId)?.mode;
  const workspace = workspaceMode === "observe" || workspaceMode === "enforce" ? workspaceMode : "off";
  return { thread, workspace, effective: thread === "inherit" ? workspace : thread };
}

export function normalizeRiskPolicies(raw: unknown): ThreadSwitchesState["riskPolicies"] {
  const list = asRecord(raw).policies;
  return (Array.isArray(list) ? list : []).map((entry) => asRecord(entry)).map((entry) => ({ scopeType: asText(entry.scopeType), scopeId: asText(entry.scopeId), mode: asText(entry.mode) }));
}

/** Risk control applies to tabs routed through the managed account gateway's supplier. */
export function riskControlAvailable(route: { profileId: string | null; supplierId: string | null; realProviderOverride: string | null }, threadId: string | null): boolean {
  return threadId !== null && providerUsesSupplier(route.profileId) && route.supplierId === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID && route.realProviderOverride !== "codex";
}

export function isRiskControlBlockedText(text: string | null): boolean {
  return text !== null && text.toLowerCase().includes("request_blocked_by_risk_control");
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class ThreadSwitches {
  readonly store: StoreApi<ThreadSwitchesState>;
  private stops: (() => void)[] = [];

  constructor(private readonly context: ThreadSwitchContext) {
    this.store = createStore<ThreadSwitchesState>(() => ({
      instructions: emptySwitch(),
      capacity: emptySwitch(),
      capacityRuntime: [],
      riskPolicies: [],
      riskEngineEnabled: null,
      blockedNoticeVisible: false,
      error: null,
    }));
  }

  private patch(key: "instructions" | "capacity", patch: Partial<SwitchStore>): void {
    this.store.setState({ [key]: { ...this.store.getState()[key], ...patch } } as Partial<ThreadSwitchesState>);
  }

  /** Adopts a store unless a higher revision was already seen; an adopted update clears a load error. */
  adopt(key: "instructions" | "capacity", raw: unknown): void {
    const store = normalizeRevisionedThreadStore(raw);
    if (store === null) return;
    const current = this.store.getState()[key];
    if (store.revision < current.highestRevision) return;
    this.patch(key, { store, highestRevision: store.revision, loadError: null });
  }

  private async read(key: "instructions" | "capacity"): Promise<void> {
    const texts = this.context.texts();
    try {
      this.adopt(key, key === "instructions" ? await getModelInstructionsThreadStore() : await getModelCapacityRetryThreadStore());
    } catch (error) {
      if (isCommandUnavailable(error)) this.patch(key, { unavailable: true, loadError: null });
      else this.patch(key, { loadError: key === "instructions" ? texts.vantorLoadFailed(errorText(error)) : texts.retryLoadFailed(errorText(error)) });
    }
  }

  private async readRuntime(): Promise<void> {
    try {
      this.adoptRuntime(await getModelCapacityRetryRuntime());
    } catch {
      // The notice is a courtesy; without the runtime snapshot it stays hidden.
    }
  }

  adoptRuntime(raw: unknown): void {
    const entries = asRecord(raw).entries;
    this.store.setState({
      capacityRuntime: (Array.isArray(entries) ? entries : []).map((entry) => asRecord(entry)).map((entry) => ({ workspaceId: asText(entry.workspaceId), threadId: asText(entry.threadId), phase: asText(entry.phase) })),
    });
  }

  private async readRisk(kind: "policy" | "config" | "both"): Promise<void> {
    if (kind !== "config") {
      try {
        this.store.setState({ riskPolicies: normalizeRiskPolicies(await getRiskControlPolicyStore()) });
      } catch {
        // Risk reads fail quietly to an empty state.
      }
    }
    if (kind !== "policy") {
      try {
        const config = asRecord(asRecord(await getAccountGatewayRiskControl()).config);
        this.store.setState({ riskEngineEnabled: typeof config.enabled === "boolean" ? config.enabled : null });
      } catch {
        this.store.setState({ riskEngineEnabled: null });
      }
    }
  }

  start(): void {
    if (!isDesktopRuntime()) return;
    const readAll = () => {
      void this.read("instructions");
      void this.read("capacity");
      void this.readRuntime();
      void this.readRisk("both");
    };
    readAll();
    window.addEventListener("focus", readAll);
    this.stops.push(() => window.removeEventListener("focus", readAll));
    this.stops.push(listenModelInstructionsUpdates((store) => this.adopt("instructions", store)));
    this.stops.push(listenModelCapacityRetryUpdates((store) => this.adopt("capacity", store)));
    this.stops.push(listenRiskControlUpdates((notice) => void this.readRisk(notice.kind)));
    this.stops.push(listenModelCapacityRetryRuntimeUpdates(() => void this.readRuntime()));
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  instructionsEnabled(): boolean {
    const state = this.store.getState().instructions;
    const threadId = this.context.threadId();
    return threadId === null ? state.pending : entryEnabled(state.store, threadId);
  }

  capacityEnabled(): boolean {
    const state = this.store.getState().capacity;
    const threadId = this.context.threadId();
    return threadId === null ? state.pending : entryEnabled(state.store, threadId);
  }

  /** The Vantor switch is offered when instructions are configured or the thread has it on. */
  instructionsAvailable(): boolean {
    if (this.store.getState().instructions.unavailable) return false;
    return isDesktopRuntime() && (this.context.vantorInstructions().trim() !== "" || this.instructionsEnabled());
  }

  /** The auto-retry switch is offered when this build keeps its store. */
  capacityAvailable(): boolean {
    return !this.store.getState().capacity.unavailable;
  }

  capacityPhase(): string | null {
    const threadId = this.context.threadId();
    const workspaceId = this.context.workspaceId();
    return this.store.getState().capacityRuntime.find((entry) => entry.workspaceId === workspaceId && entry.threadId === threadId)?.phase ?? null;
  }

  async toggleInstructions(): Promise<void> {
    const state = this.store.getState().instructions;
    const texts = this.context.texts();
    if (state.saving || this.context.busy()) return;
    const enabled = this.instructionsEnabled();
    if (this.context.vantorInstructions().trim() === "" && !enabled) {
      this.store.setState({ error: texts.vantorNeedsContent });
      return;
    }
    await this.toggle("instructions", enabled, texts.vantorLoading, texts.vantorSaveFailed, (threadId, value) => setThreadModelInstructionsEnabled({ threadId, enabled: value }));
  }

  async toggleCapacity(): Promise<void> {
    const texts = this.context.texts();
    if (this.store.getState().capacity.saving) return;
    await this.toggle("capacity", this.capacityEnabled(), texts.retryLoading, texts.retrySaveFailed, (threadId, value) => setThreadModelCapacityRetryEnabled({ threadId, enabled: value }));
  }

  private async toggle(key: "instructions" | "capacity", current: boolean, loading: string, failed: (message: string) => string, save: (threadId: string, value: boolean) => Promise<unknown>): Promise<void> {
    const threadId = this.context.threadId();
    if (threadId === null) {
      this.patch(key, { pending: !current });
      return;
    }
    if (this.store.getState()[key].store === null) {
      this.store.setState({ error: loading });
      return;
    }
    this.patch(key, { saving: true });
    try {
      this.adopt(key, await save(threadId, !current));
      this.store.setState({ error: null });
    } catch (error) {
      this.store.setState({ error: failed(errorText(error)) });
    } finally {
      this.patch(key, { saving: false });
    }
  }

  /** The pending values of a new tab follow its thread once the thread exists. */
  async applyPendingToThread(threadId: string): Promise<void> {
    const { instructions, capacity } = this.store.getState();
    const texts = this.context.texts();
    if (instructions.pending) {
      this.patch("instructions", { pending: false });
      await setThreadModelInstructionsEnabled({ threadId, enabled: true }).then(
        (store) => this.adopt("instructions", store),
        (error: unknown) => this.store.setState({ error: texts.vantorSaveFailed(errorText(error)) }),
      );
    }
    if (capacity.pending) {
      this.patch("capacity", { pending: false });
      await setThreadModelCapacityRetryEnabled({ threadId, enabled: true }).then(
        (store) => this.adopt("capacity", store),
        (error: unknown) => this.store.setState({ error: texts.retrySaveFailed(errorText(error)) }),
      );
    }
  }

  async setRiskMode(mode: RiskMode): Promise<void> {
    const threadId = this.context.threadId();
    if (threadId === null) return;
    try {
      this.store.setState({ riskPolicies: normalizeRiskPolicies(await setThreadRiskControlMode({ workspaceId: this.context.workspaceId(), threadId, mode })), error: null });
    } catch (error) {
      this.store.setState({ error: errorText(error) });
    }
  }

  /** A new blocked error shows the notice again; the notice replaces the red banner. */
  onPageError(text: string | null): void {
    if (isRiskControlBlockedText(text)) this.store.setState({ blockedNoticeVisible: true });
  }

  dismissBlockedNotice(): void {
    this.store.setState({ blockedNoticeVisible: false });
  }

  onThreadChanged(): void {
    this.store.setState({ blockedNoticeVisible: false, error: null });
  }

  clearError(): void {
    this.store.setState({ error: null });
  }
}
