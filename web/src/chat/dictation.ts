// Voice dictation of a chat page: one dictation at a time across the
// window's chat tabs (the guard), start with permission and model download,
// stop, cancel, the native events, the optional AI correction of each
// transcript, and where the text goes.
import { createStore, type StoreApi } from "zustand/vanilla";
import { appLog } from "../api/app_log";
import { cancelDictation, cancelDictationDownload, downloadDictationModel, getDictationModelStatus, requestDictationPermission, startDictation, stopDictation } from "../api/command_table";
import { listenDictationDownload, listenDictationEvents } from "../api/events";
import { createFrontendId } from "../api/ids";
import { asRecord, asText, isFiniteNumber } from "../api/normalize";
import { isCommandUnavailable } from "../api/runtime";
import type { AppSettings } from "../api/settings/app_settings";
import { correctVoiceInputText } from "../api/shell_api";

export type DictationTarget = "main" | "side";

export interface DictationView {
  state: string;
  level: number;
  modelStatus: { state: string; modelId: string | null; error: string | null } | null;
  error: string | null;
  transcript: { id: string; text: string; ownerId: string } | null;
  target: DictationTarget;
}

const BENIGN = ["dictation is already active", "native voice is already listening", "dictation is not currently listening"];
const RELEASE_DELAY_MS = 500;
const CORRECTION_TIMEOUT_MS = 10_000;
const DEFAULT_SOUND_VOLUME = 0.28;

export function isBenignDictationError(text: string): boolean {
  const lower = text.toLowerCase();
  return BENIGN.some((needle) => lower.includes(needle));
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The window's one dictation: who owns it and how far it got. */
const guard = {
  owner: null as string | null,
  session: null as string | null,
  correcting: 0,
  releaseRequested: false,
  releaseTimer: null as ReturnType<typeof setTimeout> | null,
  stopRequested: false,
  stopping: false,
  listening: false,
};

function releaseNow(): void {
  if (guard.releaseTimer) clearTimeout(guard.releaseTimer);
  Object.assign(guard, { owner: null, session: null, correcting: 0, releaseRequested: false, releaseTimer: null, stopRequested: false, stopping: false, listening: false });
}

/** For tests: the guard as a fresh window has it. */
export function resetDictationGuard(): void {
  releaseNow();
}

export interface DictationOptions {
  ownerId: string;
  locale: string;
  settings: () => AppSettings;
  playSound?: (url: string, volume: number) => void;
}

const MICROPHONE_NOT_ALLOWED = "Microphone permission was not granted.";

/**
 * Why the microphone could not be had, from the failure of the permission
 * request: refused (NotAllowedError), missing (NotFoundError), busy or
 * broken (NotReadableError), no dictation in this build, or the failure's
 * own text. Only a refusal is a permission matter.
 */
export function microphoneFailureText(error: unknown): string {
  if (isCommandUnavailable(error)) return "Dictation is unavailable on this platform.";
  const text = errorText(error);
  const name = error instanceof Error ? error.name : "";
  const said = (pattern: RegExp) => pattern.test(name) || pattern.test(text);
  if (said(/NotAllowedError|SecurityError|permission denied|not allowed/i)) return MICROPHONE_NOT_ALLOWED;
  if (said(/NotFoundError|OverconstrainedError|no (?:microphone|input device|audio input)|device not found/i)) return "No microphone was found.";
  if (said(/NotReadableError|AbortError|could not start audio source|device (?:is )?(?:busy|in use)/i)) return "The microphone could not be read; another application may be using it.";
  return text;
}

export class DictationController {
  readonly store: StoreApi<DictationView> = createStore<DictationView>(() => ({ state: "idle", level: 0, modelStatus: null, error: null, transcript: null, target: "main" }));
  private autoStart = false;
  private unlisten: Array<() => void> = [];

  constructor(private readonly options: DictationOptions) {}

  get owns(): boolean {
    return guard.owner === this.options.ownerId;
  }

  private get modelId(): string {
    return this.options.settings().nativeVoiceAsrModel === "normal" ? "normal" : "contextual";
  }

  private showError(error: unknown): void {
    const text = errorText(error);
    if (!isBenignDictationError(text)) this.store.setState({ error: text });
  }

  start(): void {
    this.unlisten.push(listenDictationEvents((payload) => this.onEvent(payload)));
    this.unlisten.push(listenDictationDownload((payload) => this.onDownload(payload)));
  }

  /** Page removal: an owner releases the guard and cancels a running dictation. */
  stop(): void {
    for (const unlisten of this.unlisten.splice(0)) unlisten();
    if (!this.owns) return;
    const running = this.store.getState().state !== "idle";
    releaseNow();
    if (running) void cancelDictation().catch(() => undefined);
  }

  setTarget(target: DictationTarget): void {
    this.store.setState({ target });
  }

  clearError(): void {
    this.store.setState({ error: null });
  }

  /** The transcript, once, for its target. */
  consumeTranscript(target: DictationTarget): string | null {
    const { transcript, target: current } = this.store.getState();
    if (!transcript || current !== target) return null;
    this.store.setState({ transcript: null });
    return transcript.text;
  }

  private releaseDeferred(): void {
    guard.releaseRequested = true;
    if (guard.correcting > 0) return;
    const session = guard.session;
    if (guard.releaseTimer) clearTimeout(guard.releaseTimer);
    guard.releaseTimer = setTimeout(() => {
      if (this.owns && guard.session === session && guard.correcting === 0 && guard.releaseRequested) releaseNow();
    }, RELEASE_DELAY_MS);
  }

  private async performStop(): Promise<void> {
    if (!guard.stopRequested || guard.stopping) return;
    guard.stopping = true;
    try {
      await stopDictation();
    } catch (error) {
      guard.stopping = false;
      if (errorText(error).toLowerCase().includes("dictation is not currently listening")) guard.listening = false;
      this.showError(error);
    }
  }

  private async listen(): Promise<void> {
    await startDictation({ preferredLanguage: this.options.locale });
    guard.listening = true;
    if (guard.stopRequested) await this.performStop();
  }

  async begin(): Promise<void> {
    this.store.setState({ error: null });
    if (!this.options.ownerId) return void this.store.setState({ error: "Dictation target is unavailable." });
    if (guard.owner !== null && !this.owns) return void this.store.setState({ error: "Dictation is already active." });
    releaseNow();
    Object.assign(guard, { owner: this.options.ownerId, session: createFrontendId() });
    try {
      let granted: unknown;
      try {
        granted = await requestDictationPermission();
      } catch (error) {
        releaseNow();
        return void this.store.setState({ error: microphoneFailureText(error) });
      }
      if (granted === false) {
        releaseNow();
        return void this.store.setState({ error: MICROPHONE_NOT_ALLOWED });
      }
      if (guard.stopRequested) return releaseNow();
      const status = this.takeStatus(await getDictationModelStatus({ modelId: this.modelId }));
      if (status.state === "ready") return await this.listen();
      this.autoStart = true;
      if (status.state === "downloading") return;
      const downloaded = this.takeStatus(await downloadDictationModel({ modelId: this.modelId }));
      if (downloaded.state === "ready" && this.autoStart && this.owns) {
        this.autoStart = false;
        await this.listen();
      } else if (downloaded.state === "error") {
        this.autoStart = false;
        releaseNow();
        this.store.setState({ error: downloaded.error || "Dictation model is unavailable." });
      }
    } catch (error) {
      if (this.store.getState().state === "idle") releaseNow();
      this.showError(error);
    }
  }

  private takeStatus(answer: unknown): { state: string; modelId: string | null; error: string | null } {
    const record = asRecord(answer);
    const status = { state: asText(record.state) || "error", modelId: asText(record.modelId) || null, error: asText(record.error) || null };
    this.store.setState({ modelStatus: status });
    return status;
  }

  /** The button or the hotkey press. */
  toggle(): void {
    const { state } = this.store.getState();
    if (state === "listening") {
      guard.stopRequested = true;
      void this.performStop();
    } else if (state === "processing") {
      void cancelDictation().catch((error: unknown) => this.showError(error));
    } else void this.begin();
  }

  /** The hotkey released: stop when listening. */
  release(): void {
    if (!this.owns) return;
    guard.stopRequested = true;
    if (guard.listening) void this.performStop();
  }

  async cancel(): Promise<void> {
    this.autoStart = false;
    try {
      if (this.store.getState().modelStatus?.state === "downloading") this.takeStatus(await cancelDictationDownload({ modelId: this.modelId }));
      else await cancelDictation();
    } catch (error) {
      this.showError(error);
    }
    if (this.owns) releaseNow();
  }

  private onDownload(payload: unknown): void {
    const status = this.takeStatus(payload);
    if (status.state === "ready" && this.autoStart && this.owns) {
      this.autoStart = false;
      void this.listen().catch((error: unknown) => {
        if (this.store.getState().state === "idle") releaseNow();
        this.showError(error);
      });
    }
  }

  private onEvent(payload: unknown): void {
    const event = asRecord(payload);
    const owner = this.owns;
    switch (asText(event.type)) {
      case "state": {
        const state = asText(event.state) || "idle";
        if (!owner) return void this.store.setState({ state: "idle", level: 0 });
        const previous = this.store.getState().state;
        guard.listening = state === "listening";
        this.store.setState({ state });
        this.playTransitionSound(previous, state);
        if (state === "listening" && guard.stopRequested) void this.performStop();
        if (state === "idle") {
          this.store.setState({ level: 0 });
          this.releaseDeferred();
        }
        return;
      }
      case "level":
        if (owner && isFiniteNumber(event.value)) this.store.setState({ level: event.value });
        return;
      case "transcript":
        if (owner) void this.deliver(asText(event.text).trim());
        return;
      case "error":
        if (owner) this.showError(asText(event.message));
        return;
      case "canceled":
        if (!owner) return;
        releaseNow();
        this.store.setState({ state: "idle", level: 0, error: null });
        return;
      default:
    }
  }

  private playTransitionSound(previous: string, next: string): void {
    const settings = this.options.settings();
    const volume = (value: unknown) => (typeof value === "number" ? value : DEFAULT_SOUND_VOLUME);
    if (previous !== "listening" && next === "listening") this.options.playSound?.("/audio/start_record.mp3", volume(settings.voiceInputStartSoundVolume));
    if (previous === "listening" && next !== "listening") this.options.playSound?.("/audio/end_record.mp3", volume(settings.voiceInputEndSoundVolume));
  }

  private async deliver(raw: string): Promise<void> {
    if (raw.length === 0) return;
    const session = guard.session;
    const settings = this.options.settings();
    const correct = settings.voiceInputAiCorrectionEnabled === true;
    guard.correcting += 1;
    let text = raw;
    let correctionError: string | null = null;
    try {
      if (correct) {
        text =
          (
            await correctVoiceInputText({
              text: raw,
              locale: this.options.locale,
              providerId: settings.voiceInputAiProviderId,
              supplierId: settings.voiceInputAiSupplierId,
              modelId: settings.voiceInputAiModelId,
              prompt: settings.voiceInputAiCorrectionPrompt,
              timeoutMs: CORRECTION_TIMEOUT_MS,
            })
          ).trim() || raw;
      }
    } catch (error) {
      correctionError = errorText(error);
      text = raw;
    }
    const inserted = this.owns && guard.session === session;
    if (inserted) this.store.setState({ transcript: { id: createFrontendId(), text, ownerId: this.options.ownerId } });
    appLog("debug", "voice-input", "transcript", { owner: this.options.ownerId, session, raw, correctionEnabled: correct, correctionError, final: text, inserted, changed: text !== raw });
    guard.correcting -= 1;
    if (guard.correcting === 0 && guard.releaseRequested) this.releaseDeferred();
  }
}
