import { afterEach, describe, expect, it, vi } from "vitest";
import { EventChannel } from "../event_channel";
import {
  listenAppServerEvents,
  listenConfigImportRequested,
  listenModelCapacityRetryRuntimeUpdates,
  listenModelInstructionsUpdates,
  modelInstructionsPublisher,
} from "../events";
import { installFakeShell, removeFakeShell } from "./fake_shell";

afterEach(removeFakeShell);

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("shared event channel", () => {
  it("registers once for two subscribers and releases with the last", async () => {
    const shell = installFakeShell();
    const channel = new EventChannel<number>("zazava://test-a");
    const first = vi.fn();
    const second = vi.fn();
    const unsubscribeFirst = channel.subscribe(first);
    const unsubscribeSecond = channel.subscribe(second);
    await flush();
    expect(shell.listen).toHaveBeenCalledTimes(1);
    shell.emit("zazava://test-a", 5);
    expect(first).toHaveBeenCalledWith(5);
    expect(second).toHaveBeenCalledWith(5);
    unsubscribeFirst();
    expect(shell.releases).toEqual([]);
    unsubscribeSecond();
    expect(shell.releases).toEqual(["zazava://test-a"]);
  });

  it("releases a registration that completes after everyone left", async () => {
    const shell = installFakeShell();
    const channel = new EventChannel("zazava://test-b");
    const unsubscribe = channel.subscribe(() => undefined);
    unsubscribe();
    expect(shell.releases).toEqual([]);
    await flush();
    expect(shell.releases).toEqual(["zazava://test-b"]);
  });

  it("keeps delivering when a subscriber throws, logging each failure", async () => {
    const shell = installFakeShell();
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const channel = new EventChannel("zazava://test-c");
    const healthy = vi.fn();
    channel.subscribe(() => {
      throw new Error("broken");
    });
    channel.subscribe(healthy);
    await flush();
    shell.emit("zazava://test-c", 1);
    shell.emit("zazava://test-c", 2);
    expect(healthy).toHaveBeenCalledTimes(2);
    expect(errors).toHaveBeenCalledTimes(2);
    expect(errors.mock.calls[0]?.[0]).toBe("[events] zazava://test-c listener failed");
  });

  it("registers again after a failed registration", async () => {
    const shell = installFakeShell();
    shell.listen.mockImplementationOnce(() => Promise.reject(new Error("not yet")));
    const channel = new EventChannel("zazava://test-d");
    channel.subscribe(() => undefined);
    await flush();
    channel.subscribe(() => undefined);
    await flush();
    expect(shell.listen).toHaveBeenCalledTimes(2);
  });

  it("reports a failed registration to a subscribe-after-start caller", async () => {
    const shell = installFakeShell();
    shell.listen.mockImplementationOnce(() => Promise.reject(new Error("refused")));
    const callback = vi.fn();
    await expect(listenAppServerEvents(callback)).rejects.toThrow("refused");
  });

  it("does nothing outside the desktop shell", async () => {
    const channel = new EventChannel("zazava://test-e");
    const callback = vi.fn();
    const unsubscribe = channel.subscribe(callback);
    expect(channel.subscriberCount).toBe(0);
    unsubscribe();
    const unlisten = await listenAppServerEvents(callback);
    unlisten();
    expect(callback).not.toHaveBeenCalled();
  });
});

describe("normalising subscriptions", () => {
  it.each([
    [2.7, 2],
    [-1, 0],
    ["3", 0],
    [undefined, 0],
  ])("config import count %s delivers %s", async (count, expected) => {
    const shell = installFakeShell();
    const callback = vi.fn();
    const unsubscribe = listenConfigImportRequested(callback);
    await flush();
    shell.emit("zazava://config-import-requested", { count });
    expect(callback).toHaveBeenCalledWith({ count: expected });
    unsubscribe();
  });

  it("drops a capacity-retry runtime event with an unknown phase", async () => {
    const shell = installFakeShell();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const callback = vi.fn();
    const unsubscribe = listenModelCapacityRetryRuntimeUpdates(callback);
    await flush();
    const base = { workspaceId: "w", threadId: "t", sourceTurnId: "u", snapshot: {} };
    shell.emit("zazava://model-capacity-retry-runtime-updated", { ...base, phase: "unknown" });
    shell.emit("zazava://model-capacity-retry-runtime-updated", { ...base, phase: "retrying" });
    expect(callback).toHaveBeenCalledTimes(1);
    expect(callback.mock.calls[0]?.[0]).toMatchObject({ phase: "retrying" });
    expect(warn.mock.calls[0]?.[0]).toContain("[model-capacity-retry] invalid native runtime update payload");
    unsubscribe();
  });

  it("passes a store only when its revision rises", async () => {
    const shell = installFakeShell();
    const callback = vi.fn();
    const unsubscribe = listenModelInstructionsUpdates(callback);
    await flush();
    shell.emit("zazava://model-instructions-thread-store-updated", { revision: 4, entries: [] });
    shell.emit("zazava://model-instructions-thread-store-updated", { revision: 4, entries: [] });
    modelInstructionsPublisher.publish({ revision: 3, entries: [] });
    shell.emit("zazava://model-instructions-thread-store-updated", { revision: 5, entries: [] });
    expect(callback.mock.calls.map(([store]) => (store as { revision: number }).revision)).toEqual([4, 5]);
    unsubscribe();
  });
});
