// Keeping the program up to date from the main window: one silent check at
// start, an announced check on request, preparation in the background as soon
// as an update is found (file-level differential update when the build enables
// it, else the full installer, else the updater's own download), and install
// only after the user confirms.
import { createStore, type StoreApi } from "zustand/vanilla";
import { appLog } from "../../api/app_log";
import { isNewerVersion } from "./semver";

export type UpdaterStage = "idle" | "checking" | "latest" | "available" | "preparing" | "downloading" | "readyToInstall" | "installing" | "restarting" | "error";

export interface UpdaterState {
  stage: UpdaterStage;
  version: string | null;
  isLatest: boolean;
  downloadedBytes: number;
  totalBytes: number | null;
  error: string | null;
}

export type DownloadReport = { event: "started"; contentLength: number | null } | { event: "progress"; chunkLength: number } | { event: "finished" };

export interface UpdateHandle {
  version: string;
  currentVersion: string;
  rawJson: unknown;
  download: (onReport: (report: DownloadReport) => void) => Promise<void>;
  install: () => Promise<void>;
  close: () => Promise<void>;
}

export type PreparedUpdate = { kind: "file"; transactionPath: string } | { kind: "full"; transactionPath: string } | { kind: "standard"; handle: UpdateHandle };

export interface UpdaterServices {
  /** The offered update, or null when none (or when this system has no updater). */
  check: () => Promise<UpdateHandle | null>;
  runningVersion: () => Promise<string>;
  relaunch: () => Promise<void>;
  exit: (code: number) => Promise<void>;
  /** The differential path, only when the build enables it. */
  differential: { manifestUrl: string } | null;
  prepareFileUpdate: (request: { manifestUrl: string; expectedVersion: string; currentVersion: string }, onReport: (report: DownloadReport) => void) => Promise<{ fallback: true; reason: string; detail: string } | { fallback: false; transactionPath: string; targetVersion: string; patchSize: number }>;
  launchFileUpdate: (transactionPath: string) => Promise<void>;
  prepareFullUpdate: (request: { currentVersion: string; expectedVersion: string; rawJson: unknown }, onReport: (report: DownloadReport) => void) => Promise<{ transactionPath: string; targetVersion: string | null; installerSize: number }>;
  launchFullUpdate: (transactionPath: string) => Promise<void>;
}

export interface UpdaterNotices {
  checking: () => void;
  latest: () => void;
  ready: (version: string | null) => void;
  failed: (message: string) => void;
}

const LATEST_SHOWN_MS = 2_200;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class AppUpdater {
  readonly store: StoreApi<UpdaterState>;
  private handle: UpdateHandle | null = null;
  private prepared: PreparedUpdate | null = null;
  private announce = false;
  private idleTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly readyNotified = new Set<string>();
  private readonly preparationsStarted = new WeakSet<UpdateHandle>();

  constructor(
    private readonly services: UpdaterServices,
    private readonly notices: UpdaterNotices,
  ) {
    this.store = createStore<UpdaterState>(() => ({ stage: "idle", version: null, isLatest: false, downloadedBytes: 0, totalBytes: null, error: null }));
    this.store.subscribe((state, previous) => {
      if (state.stage === previous.stage) return;
      if (state.stage === "checking" && this.announce) notices.checking();
      if (state.stage === "latest" && this.announce) {
        this.announce = false;
        notices.latest();
      }
      if (state.stage === "readyToInstall" && this.prepared) {
        const key = `${state.version ?? ""}:${this.prepared.kind}`;
        if (!this.readyNotified.has(key)) {
          this.readyNotified.add(key);
          notices.ready(state.version);
        }
      }
      if (state.stage === "error") notices.failed(state.error ?? "");
      if (state.stage === "available" && this.handle && !this.preparationsStarted.has(this.handle)) {
        this.preparationsStarted.add(this.handle);
        void this.startUpdate();
      }
    });
  }

  private set(patch: Partial<UpdaterState>): void {
    this.store.setState(patch);
  }

  private async dropHandle(): Promise<void> {
    const handle = this.handle;
    this.handle = null;
    if (handle) await handle.close().catch(() => undefined);
  }

  async checkForUpdates({ announceNoUpdate }: { announceNoUpdate: boolean }): Promise<void> {
    if (this.prepared !== null) {
      if (announceNoUpdate) this.notices.ready(this.store.getState().version);
      return;
    }
    this.announce = announceNoUpdate;
    if (this.idleTimer) clearTimeout(this.idleTimer);
    this.idleTimer = null;
    await this.dropHandle();
    this.set({ stage: "checking", isLatest: false, error: null });
    let offered: UpdateHandle | null = null;
    try {
      offered = await this.services.check();
      if (offered !== null) {
        const running = await this.services.runningVersion();
        if (!isNewerVersion(offered.version, running)) {
          appLog("info", "updater", "ignored an update that is not newer", { offered: offered.version, running });
          await offered.close().catch(() => undefined);
          offered = null;
        }
      }
      if (offered === null) {
        if (announceNoUpdate) {
          this.set({ stage: "latest", version: null, isLatest: true });
          this.idleTimer = setTimeout(() => this.set({ stage: "idle" }), LATEST_SHOWN_MS);
        } else this.set({ stage: "idle", isLatest: true });
        return;
      }
      this.handle = offered;
      offered = null;
      this.set({ stage: "available", version: this.handle.version, downloadedBytes: 0, totalBytes: null });
    } catch (error) {
      if (offered) await offered.close().catch(() => undefined);
      this.set({ stage: "error", error: errorText(error) });
    }
  }

  private counter(): (report: DownloadReport) => void {
    return (report) => {
      if (report.event === "started") this.set({ totalBytes: report.contentLength, downloadedBytes: 0 });
      else if (report.event === "progress") this.set({ downloadedBytes: this.store.getState().downloadedBytes + report.chunkLength });
      else if (this.store.getState().stage === "downloading") this.set({ stage: "preparing" });
    };
  }

  async startUpdate(): Promise<void> {
    const stage = this.store.getState().stage;
    if (this.prepared !== null && (stage === "readyToInstall" || stage === "error")) return this.install();
    if (stage === "preparing" || stage === "downloading" || stage === "installing" || stage === "restarting") return;
    if (this.handle === null) await this.checkForUpdates({ announceNoUpdate: true });
    const handle = this.handle;
    if (handle === null) return;
    this.preparationsStarted.add(handle);
    this.set({ stage: "preparing", downloadedBytes: 0, totalBytes: null, error: null });
    try {
      const running = await this.services.runningVersion();
      if (this.services.differential) {
        try {
          const answer = await this.services.prepareFileUpdate({ manifestUrl: this.services.differential.manifestUrl, expectedVersion: handle.version, currentVersion: running }, this.counter());
          if (answer.fallback) {
            appLog("info", "updater", "differential update fell back", { reason: answer.reason, detail: answer.detail });
          } else {
            this.prepared = { kind: "file", transactionPath: answer.transactionPath };
            await this.dropHandle();
            const bytes = this.store.getState().totalBytes ?? (this.store.getState().downloadedBytes || answer.patchSize);
            this.set({ stage: "readyToInstall", version: answer.targetVersion, downloadedBytes: bytes, totalBytes: bytes });
            return;
          }
        } catch (error) {
          appLog("warn", "updater", "differential update failed", error);
        }
        this.set({ downloadedBytes: 0, totalBytes: null });
      }
      this.set({ stage: "downloading", downloadedBytes: 0, totalBytes: null });
      try {
        const answer = await this.services.prepareFullUpdate({ currentVersion: handle.currentVersion, expectedVersion: handle.version, rawJson: handle.rawJson }, this.counter());
        this.prepared = { kind: "full", transactionPath: answer.transactionPath };
        await this.dropHandle();
        const bytes = this.store.getState().totalBytes ?? (this.store.getState().downloadedBytes || answer.installerSize);
        this.set({ stage: "readyToInstall", version: answer.targetVersion ?? handle.version, downloadedBytes: bytes, totalBytes: bytes });
        return;
      } catch (error) {
        appLog("warn", "updater", "full installer preparation failed", error);
      }
      this.set({ stage: "downloading", downloadedBytes: 0, totalBytes: null });
      await handle.download(this.counter());
      this.prepared = { kind: "standard", handle };
      this.set({ stage: "readyToInstall", version: handle.version });
    } catch (error) {
      this.set({ stage: "error", error: errorText(error) });
    }
  }

  private async install(): Promise<void> {
    const prepared = this.prepared;
    if (prepared === null) return;
    this.set({ stage: "installing", error: null });
    try {
      if (prepared.kind === "file") {
        await this.services.launchFileUpdate(prepared.transactionPath);
        this.set({ stage: "restarting" });
        await this.services.exit(0);
      } else if (prepared.kind === "standard") {
        await prepared.handle.install();
        this.set({ stage: "restarting" });
        await this.services.relaunch();
      } else {
        await this.services.launchFullUpdate(prepared.transactionPath);
        this.set({ stage: "restarting" });
        await this.services.exit(0);
      }
    } catch (error) {
      this.set({ stage: "error", error: errorText(error) });
    }
  }

  dispose(): void {
    if (this.idleTimer) clearTimeout(this.idleTimer);
    void this.dropHandle();
  }
}
