import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { resolveRiskModes, riskControlAvailable, ThreadSwitches, type ThreadSwitchContext } from "../thread_switches";

const texts = {
  vantorNeedsContent: "needs content",
  vantorLoading: "vantor loading",
  vantorSaveFailed: (message: string) => `vantor save failed: ${message}`,
  vantorLoadFailed: (message: string) => `vantor load failed: ${message}`,
  retryLoading: "retry loading",
  retrySaveFailed: (message: string) => `retry save failed: ${message}`,
  retryLoadFailed: (message: string) => `retry load failed: ${message}`,
};

function context(overrides: Partial<ThreadSwitchContext> = {}): ThreadSwitchContext {
  return {
    workspaceId: () => "ws",
    threadId: () => "thr",
    vantorInstructions: () => "be careful",
    busy: () => false,
    route: () => ({ profileId: "p", supplierId: null, realProviderOverride: null }),
    texts: () => texts,
    ...overrides,
  };
}

describe("per-thread switches", () => {
  afterEach(() => removeFakeShell());

  it("never goes back to a lower revision", () => {
    const switches = new ThreadSwitches(context());
    switches.adopt("instructions", { revision: 5, entries: [{ threadId: "thr", enabled: true, updatedAt: 1 }] });
    switches.adopt("instructions", { revision: 4, entries: [] });
    expect(switches.instructionsEnabled()).toBe(true);
    switches.adopt("instructions", { revision: 6, entries: [] });
    expect(switches.instructionsEnabled()).toBe(false);
  });

  it("keeps a pending value for a tab without thread and applies it to the created thread", async () => {
    const calls: unknown[] = [];
    installFakeShell({
      answer: (cmd, args) => {
        calls.push([cmd, args]);
        return { revision: 1, entries: [{ threadId: "new", enabled: true }] };
      },
    });
    let threadId: string | null = null;
    const switches = new ThreadSwitches(context({ threadId: () => threadId }));
    await switches.toggleInstructions();
    expect(switches.instructionsEnabled()).toBe(true);
    expect(calls).toEqual([]);
    threadId = "new";
    await switches.applyPendingToThread("new");
    expect(calls).toEqual([["set_thread_model_instructions_enabled", { threadId: "new", enabled: true }]]);
    expect(switches.instructionsEnabled()).toBe(true);
  });

  it.each([
    ["Vantor without instructions", { vantorInstructions: () => " " }, "instructions", "needs content"],
    ["Vantor before its store is read", {}, "instructions", "vantor loading"],
    ["auto-retry before its store is read", {}, "capacity", "retry loading"],
  ] as const)("refuses %s", async (_name, overrides, which, error) => {
    const switches = new ThreadSwitches(context(overrides));
    await (which === "instructions" ? switches.toggleInstructions() : switches.toggleCapacity());
    expect(switches.store.getState().error).toBe(error);
  });

  it("offers no switch whose store this build lacks, and reports no failure for it", async () => {
    installFakeShell({
      answer: (cmd) => {
        if (cmd === "get_model_instructions_thread_store" || cmd === "get_model_capacity_retry_thread_store") {
          return Promise.reject(new Error(`Command ${cmd} is not available yet: Per-thread settings stores is not built`));
        }
        return null;
      },
    });
    const switches = new ThreadSwitches(context());
    switches.start();
    await vi.waitFor(() => expect(switches.store.getState().capacity.unavailable).toBe(true));
    await vi.waitFor(() => expect(switches.store.getState().instructions.unavailable).toBe(true));
    switches.stop();
    expect(switches.instructionsAvailable()).toBe(false);
    expect(switches.capacityAvailable()).toBe(false);
    expect(switches.store.getState().instructions.loadError).toBeNull();
    expect(switches.store.getState().capacity.loadError).toBeNull();
  });

  it("shows a store's load failure", async () => {
    installFakeShell({ answer: (cmd) => (cmd === "get_model_capacity_retry_thread_store" ? Promise.reject(new Error("database is locked")) : null) });
    const switches = new ThreadSwitches(context());
    switches.start();
    await vi.waitFor(() => expect(switches.store.getState().capacity.loadError).toBe("retry load failed: database is locked"));
    switches.stop();
    expect(switches.capacityAvailable()).toBe(true);
  });

  it("shows a save failure", async () => {
    installFakeShell({ answer: () => Promise.reject(new Error("disk full")) });
    const switches = new ThreadSwitches(context());
    switches.adopt("capacity", { revision: 1, entries: [] });
    await switches.toggleCapacity();
    expect(switches.store.getState().error).toBe("retry save failed: disk full");
    expect(switches.store.getState().capacity.saving).toBe(false);
  });

  it("shows the blocked notice for each new blocked error until dismissed", () => {
    const switches = new ThreadSwitches(context());
    switches.onPageError("Request_Blocked_By_Risk_Control: no");
    expect(switches.store.getState().blockedNoticeVisible).toBe(true);
    switches.dismissBlockedNotice();
    switches.onPageError("other failure");
    expect(switches.store.getState().blockedNoticeVisible).toBe(false);
    switches.onPageError("request_blocked_by_risk_control");
    expect(switches.store.getState().blockedNoticeVisible).toBe(true);
  });
});

describe("risk control", () => {
  const policies = [
    { scopeType: "workspace", scopeId: "ws", mode: "enforce" },
    { scopeType: "thread", scopeId: "t-off", mode: "off" },
    { scopeType: "workspace", scopeId: "ws-odd", mode: "bogus" },
  ];
  it.each([
    ["a thread without policy inherits the workspace", "ws", "t1", { thread: "inherit", workspace: "enforce", effective: "enforce" }],
    ["a thread policy wins", "ws", "t-off", { thread: "off", workspace: "enforce", effective: "off" }],
    ["an unknown workspace mode is off", "ws-odd", "t1", { thread: "inherit", workspace: "off", effective: "off" }],
  ])("%s", (_name, workspaceId, threadId, expected) => {
    expect(resolveRiskModes(policies, workspaceId, threadId)).toEqual(expected);
  });

  it.each([
    [{ profileId: "p", supplierId: "managed-codex-account-gateway", realProviderOverride: null }, "t", true],
    [{ profileId: "p", supplierId: "managed-codex-account-gateway", realProviderOverride: "codex" }, "t", false],
    [{ profileId: "__default__", supplierId: "managed-codex-account-gateway", realProviderOverride: null }, "t", false],
    [{ profileId: "p", supplierId: "other", realProviderOverride: null }, "t", false],
    [{ profileId: "p", supplierId: "managed-codex-account-gateway", realProviderOverride: null }, null, false],
  ])("route %o on thread %s offers risk control: %s", (route, threadId, expected) => {
    expect(riskControlAvailable(route, threadId)).toBe(expected);
  });
});
