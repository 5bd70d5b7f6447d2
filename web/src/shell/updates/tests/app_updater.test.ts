import { describe, expect, it, vi } from "vitest";
import { AppUpdater, type UpdateHandle, type UpdaterServices } from "../app_updater";

function handle(version: string, overrides: Partial<UpdateHandle> = {}): UpdateHandle {
  return { version, currentVersion: "1.0.0", rawJson: { version }, download: vi.fn((report: (value: { event: "started"; contentLength: number }) => void) => Promise.resolve(report({ event: "started", contentLength: 10 }))), install: vi.fn(() => Promise.resolve()), close: vi.fn(() => Promise.resolve()), ...overrides };
}

function services(overrides: Partial<UpdaterServices> = {}): UpdaterServices {
  return {
    check: () => Promise.resolve(null),
    runningVersion: () => Promise.resolve("1.0.0"),
    relaunch: vi.fn(() => Promise.resolve()),
    exit: vi.fn(() => Promise.resolve()),
    differential: null,
    prepareFileUpdate: vi.fn(() => Promise.resolve({ fallback: true as const, reason: "r", detail: "d" })),
    launchFileUpdate: vi.fn(() => Promise.resolve()),
    prepareFullUpdate: vi.fn(() => Promise.resolve({ transactionPath: "/tx/full", targetVersion: "1.1.0", installerSize: 42 })),
    launchFullUpdate: vi.fn(() => Promise.resolve()),
    ...overrides,
  };
}

const notices = () => ({ checking: vi.fn(), latest: vi.fn(), ready: vi.fn(), failed: vi.fn() });
const flush = async () => {
  for (let index = 0; index < 10; index += 1) await new Promise((resolve) => setTimeout(resolve, 0));
};

describe("app updater", () => {
  it("ignores an offer that is not newer, closing it", async () => {
    const offer = handle("1.0.0-rc.1");
    const updater = new AppUpdater(services({ check: () => Promise.resolve(offer) }), notices());
    await updater.checkForUpdates({ announceNoUpdate: false });
    expect(updater.store.getState()).toMatchObject({ stage: "idle", isLatest: true });
    expect(offer.close).toHaveBeenCalled();
  });

  it("prepares a found update with the full installer and tells once that it is ready", async () => {
    const told = notices();
    const svc = services({ check: () => Promise.resolve(handle("1.1.0")) });
    const updater = new AppUpdater(svc, told);
    await updater.checkForUpdates({ announceNoUpdate: false });
    await flush();
    expect(updater.store.getState()).toMatchObject({ stage: "readyToInstall", version: "1.1.0", downloadedBytes: 42 });
    expect(told.ready).toHaveBeenCalledTimes(1);
    await updater.checkForUpdates({ announceNoUpdate: true });
    expect(told.ready).toHaveBeenCalledTimes(2);
    await updater.startUpdate();
    expect(svc.launchFullUpdate).toHaveBeenCalledWith("/tx/full");
    expect(svc.exit).toHaveBeenCalledWith(0);
    expect(updater.store.getState().stage).toBe("restarting");
  });

  it("falls back to the updater's own download when the installer cannot be prepared", async () => {
    const offer = handle("1.1.0");
    const svc = services({ check: () => Promise.resolve(offer), prepareFullUpdate: vi.fn(() => Promise.reject(new Error("no installer"))) });
    const updater = new AppUpdater(svc, notices());
    await updater.checkForUpdates({ announceNoUpdate: false });
    await flush();
    expect(updater.store.getState()).toMatchObject({ stage: "readyToInstall", version: "1.1.0", totalBytes: 10 });
    await updater.startUpdate();
    expect(offer.install).toHaveBeenCalled();
    expect(svc.relaunch).toHaveBeenCalled();
  });

  it("announces the latest version and returns to idle; a failing check becomes an error with retry", async () => {
    vi.useFakeTimers();
    const told = notices();
    const updater = new AppUpdater(services(), told);
    await updater.checkForUpdates({ announceNoUpdate: true });
    expect(updater.store.getState().stage).toBe("latest");
    expect(told.checking).toHaveBeenCalled();
    expect(told.latest).toHaveBeenCalled();
    vi.advanceTimersByTime(2_200);
    expect(updater.store.getState().stage).toBe("idle");
    vi.useRealTimers();
    const failing = new AppUpdater(services({ check: () => Promise.reject(new Error("offline")) }), told);
    await failing.checkForUpdates({ announceNoUpdate: false });
    expect(failing.store.getState()).toMatchObject({ stage: "error", error: "offline" });
    expect(told.failed).toHaveBeenCalledWith("offline");
  });
});
