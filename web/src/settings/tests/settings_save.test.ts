import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultAppSettings, type AppSettings } from "../../api/settings/app_settings";
import { createAutoSave } from "../frame/auto_save";
import { createSettingsSaveQueue } from "../frame/settings_save_queue";

const record = (patch: Partial<AppSettings>) => ({ ...createDefaultAppSettings(), ...patch }) as AppSettings;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe("settings save queue", () => {
  it("drops an answer that arrives after a later edit, and saves in order", async () => {
    let applied = record({});
    const answers = [deferred<AppSettings>(), deferred<AppSettings>()];
    const update = vi.fn((_record: AppSettings) => (answers[update.mock.calls.length - 1] as ReturnType<typeof deferred<AppSettings>>).promise);
    const queue = createSettingsSaveQueue({ update, apply: (next) => (applied = next), setBusy: vi.fn(), reload: vi.fn(), reportError: vi.fn() });
    const first = queue.persist(record({ wrapTabs: true }));
    queue.change(record({ wrapTabs: true, rememberOpenTabs: true }));
    answers[0]?.resolve(record({ wrapTabs: true }));
    await expect(first).resolves.toMatchObject({ wrapTabs: true });
    expect(applied.rememberOpenTabs).toBe(true);
    const second = queue.persist(record({ wrapTabs: false }));
    expect(update).toHaveBeenCalledTimes(2);
    answers[1]?.resolve(record({ wrapTabs: false, stored: true }));
    await second;
    expect(applied).toMatchObject({ wrapTabs: false, stored: true });
  });

  it("reloads and reports when the latest save fails", async () => {
    const reload = vi.fn(() => Promise.resolve());
    const reportError = vi.fn();
    const setBusy = vi.fn();
    const queue = createSettingsSaveQueue({ update: vi.fn(() => Promise.reject(new Error("disk full"))), apply: vi.fn(), setBusy, reload, reportError });
    await expect(queue.persist(record({}))).rejects.toThrow("disk full");
    expect(reload).toHaveBeenCalledOnce();
    expect(reportError).toHaveBeenCalledWith("disk full");
    expect(setBusy.mock.calls).toEqual([[true], [false]]);
  });
});

describe("settings auto-save", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const harness = () => {
    let current = record({});
    const persist = vi.fn((next: AppSettings) => Promise.resolve(next));
    const autoSave = createAutoSave({ current: () => current, change: (next) => (current = next), persist });
    return { autoSave, persist, current: () => current };
  };

  it("saves two quick edits once, with both changes", () => {
    const { autoSave, persist, current } = harness();
    autoSave.autoSave({ ...current(), wrapTabs: true });
    vi.advanceTimersByTime(200);
    autoSave.autoSave({ ...current(), rememberOpenTabs: true });
    vi.advanceTimersByTime(319);
    expect(persist).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(persist).toHaveBeenCalledOnce();
    expect(persist.mock.calls[0]?.[0]).toMatchObject({ wrapTabs: true, rememberOpenTabs: true });
  });

  it("saves a pending edit at once when flushed or when the panel goes away", () => {
    const { autoSave, persist, current } = harness();
    autoSave.autoSave({ ...current(), codexBin: "/opt/codex" }, 650);
    autoSave.dispose();
    expect(persist).toHaveBeenCalledWith(expect.objectContaining({ codexBin: "/opt/codex" }));
    autoSave.dispose();
    void autoSave.flush({ ...current(), wrapTabs: true });
    expect(persist).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(1000);
    expect(persist).toHaveBeenCalledTimes(2);
  });
});
