// Fast mode and plan mode of a chat tab. Both are per-turn choices that can
// also live on the thread: fast mode as the thread's stored speed
// preference, plan mode as the thread's collaboration mode on the agent.
// Without a thread they are only the tab's flags and the runtime overrides
// shown at once; the next send carries them.
import type { StoreApi } from "zustand/vanilla";
import { listCollaborationModes, setThreadServiceTierPreference, updateThreadCollaborationMode } from "../api/command_table";
import type { JsonRecord } from "../api/normalize";
import type { CollaborationModeEntry } from "../api/records/agent";
import type { PickerModel } from "../settings/provider_store";
import type { ChatSession } from "./chat_session";
import { isFastModeEnabled, modelSupportsFast, type SpeedOverride } from "./pickers";

export interface TurnModeState {
  speedOverride: SpeedOverride;
  planMode: boolean;
  modelOverride: string | null;
}

export interface TurnModeHost {
  activeModel: () => { id: string; model: PickerModel | null };
  /** The model the next turn runs on (override, runtime, configured, picker). */
  resolvedModel: () => string;
  activeThinking: () => string | null;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function isPlanName(value: string | null): boolean {
  return value !== null && value.trim().toLowerCase() === "plan";
}

export class TurnModes {
  /** Speed preferences stored from this tab, newer than the thread list's. */
  private readonly tierPreference = new Map<string, string>();
  private collaborationModes: CollaborationModeEntry[] | null = null;
  private collaborationModesRequested = false;
  private planBusy = false;

  constructor(
    private readonly session: ChatSession,
    private readonly store: StoreApi<TurnModeState>,
    private readonly host: TurnModeHost,
  ) {}

  // ---- fast mode ---------------------------------------------------------

  /** The thread's stored speed preference ("fast" or "default"), if any. */
  threadPreference(threadId: string | null): string | null {
    if (threadId === null) return null;
    const stored = this.tierPreference.get(threadId);
    const listed = this.session.inputs.threads.find((thread) => thread.id === threadId)?.serviceTier ?? null;
    const value = stored ?? listed ?? this.session.inputs.tabServiceTier;
    return value === "fast" || value === "default" ? value : null;
  }

  fastSupported(): boolean {
    const { id, model } = this.host.activeModel();
    return modelSupportsFast(model, id);
  }

  fastEnabled(): boolean {
    return isFastModeEnabled({
      supported: this.fastSupported(),
      override: this.store.getState().speedOverride,
      threadPreference: this.threadPreference(this.session.activeThreadId),
      runtimeTier: this.session.store.getState().runtime?.serviceTier ?? null,
    });
  }

  /** Turns fast mode on or off; a model without the fast tier only ever turns it off. */
  async setFast(on: boolean): Promise<void> {
    const next = on && this.fastSupported();
    this.store.setState({ speedOverride: next ? "fast" : "__clear__" });
    this.session.applyRuntimeOverrides({ serviceTier: next ? "fast" : "default" });
    await this.storePreference(next ? "fast" : "default");
  }

  toggleFast(): Promise<void> {
    return this.setFast(this.fastSupported() && !this.fastEnabled());
  }

  /** Clears fast mode by itself once the active model cannot run it. */
  clearFastIfUnsupported(): void {
    if (this.fastSupported()) return;
    const runtimeTier = this.session.store.getState().runtime?.serviceTier ?? null;
    if (this.store.getState().speedOverride === "fast" || runtimeTier === "fast") void this.setFast(false);
  }

  private async storePreference(serviceTier: "fast" | "default"): Promise<void> {
    const threadId = this.session.activeThreadId;
    if (threadId === null) return;
    this.tierPreference.set(threadId, serviceTier);
    try {
      await setThreadServiceTierPreference({ workspaceId: this.session.inputs.workspace.id, threadId, serviceTier });
    } catch (error) {
      this.session.pushSystemMessage(this.session.texts.fastModeSaveFailed(errorText(error)));
    }
  }

  /** A thread this tab just created keeps the tier its first turn names explicitly. */
  async storeCreatedThreadTier(threadId: string, serviceTier: string | null): Promise<void> {
    const value = serviceTier === "fast" ? "fast" : "default";
    this.tierPreference.set(threadId, value);
    const { inputs } = this.session;
    try {
      await setThreadServiceTierPreference({ workspaceId: inputs.workspace.id, threadId, serviceTier: value });
      inputs.onTabUpdate(inputs.tabId, { serviceTier: value });
      inputs.onApplyThreadPresentationPatch?.(inputs.workspace.id, threadId, { serviceTier: value });
    } catch (error) {
      this.session.pushSystemMessage(this.session.texts.fastModeSaveFailed(errorText(error)));
    }
  }

  // ---- plan mode ---------------------------------------------------------

  /** A thread's plan mode is its collaboration mode; until the agent names one, the tab's flag. */
  planEnabled(): boolean {
    const threadMode = this.session.store.getState().runtime?.collaborationMode ?? null;
    if (this.session.activeThreadId === null || threadMode === null) return this.store.getState().planMode;
    return isPlanName(threadMode);
  }

  /** The first collaboration mode the agent names "plan". */
  planPreset(): CollaborationModeEntry | null {
    return this.collaborationModes?.find((entry) => isPlanName(entry.mode) || isPlanName(entry.name)) ?? null;
  }

  /** The collaboration mode a turn carries for the given plan state. */
  collaborationModeFor(planOn: boolean, model: string, effort: string | null): JsonRecord {
    if (!planOn) return { mode: "default", settings: withEffort({ model, developer_instructions: null }, effort) };
    const preset = this.planPreset();
    if (preset === null) return { mode: "plan", settings: withEffort({ model, developer_instructions: null }, effort) };
    return { mode: preset.mode ?? "plan", settings: withEffort({ model: preset.model ?? model, developer_instructions: null }, preset.reasoningEffort ?? effort) };
  }

  async togglePlan(): Promise<void> {
    if (this.planBusy) return;
    this.planBusy = true;
    try {
      const next = !this.planEnabled();
      if (next) await this.loadPlanPreset();
      const collaborationMode = this.collaborationModeFor(next, this.host.resolvedModel(), this.host.activeThinking());
      const threadId = this.session.activeThreadId;
      if (threadId === null) {
        this.store.setState({ planMode: next });
        this.session.applyRuntimeOverrides({ collaborationMode: next ? "plan" : null });
        return;
      }
      const modelOverride = this.store.getState().modelOverride;
      try {
        const answer = await updateThreadCollaborationMode({
          workspaceId: this.session.inputs.workspace.id,
          threadId,
          collaborationMode,
          model: modelOverride,
          modelOverrideExplicit: modelOverride !== null,
          effort: this.host.activeThinking(),
          ...this.session.routeArgs(),
        });
        const before = this.session.store.getState().runtime;
        this.session.takeRuntimeState(answer);
        if (this.session.store.getState().runtime === before) this.session.applyRuntimeOverrides({ collaborationMode: collaborationMode.mode as string });
        this.store.setState({ planMode: this.planEnabled() });
      } catch (error) {
        this.session.setError(errorText(error));
        this.session.pushSystemMessage(this.session.texts.commandFailed(errorText(error)));
      }
    } finally {
      this.planBusy = false;
    }
  }

  /** Reads the agent's collaboration modes once per tab, for the plan preset. */
  private async loadPlanPreset(): Promise<void> {
    if (this.planPreset() !== null || this.collaborationModesRequested) return;
    this.collaborationModesRequested = true;
    try {
      this.collaborationModes = await listCollaborationModes({ workspaceId: this.session.inputs.workspace.id, ...this.session.routeArgs() });
    } catch (error) {
      this.session.pushSystemMessage(this.session.texts.planPresetLoadFailed(errorText(error)));
    }
  }

  /** A thread created for the tab's first message starts in the tab's plan state; its first turn sets it. */
  carryPlanIntoNewThread(): void {
    if (this.store.getState().planMode) this.session.applyRuntimeOverrides({ collaborationMode: "plan" });
  }

  /** A new thread or route: the speed override goes and the plan flag follows the thread. */
  resetForThreadOrRoute(): void {
    this.store.setState({ speedOverride: null, planMode: this.planEnabled() });
  }
}

function withEffort(settings: JsonRecord, effort: string | null): JsonRecord {
  return effort === null ? settings : { ...settings, reasoning_effort: effort };
}
