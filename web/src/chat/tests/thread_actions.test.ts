// Reloading, archiving and switching the route of the page's thread against
// a stand-in native side.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionInputs } from "./session_fixture";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../api/tests/fake_shell";
import { ChatSession } from "../chat_session";
import { sameFolder, ThreadActions } from "../thread_actions";
import { TurnRoad } from "../turn_road";

const RESUMED = { result: { thread: { id: "thr-1", historyMode: "legacy", turns: [] }, initialTurnsPage: { data: [], nextCursor: null, backwardsCursor: null }, model: "m2" } };


describe("thread actions", () => {
  let shell: FakeShell;
  const answers: Record<string, () => unknown> = {};
  beforeEach(() => {
    for (const key of Object.keys(answers)) delete answers[key];
    shell = installFakeShell({ answer: (cmd) => answers[cmd]?.() ?? (cmd === "resume_thread" ? RESUMED : null) });
  });
  afterEach(() => removeFakeShell());

  it("reloads the thread from the agent, and reports a failed reload", async () => {
    const session = new ChatSession(sessionInputs({ threadId: "thr-1" }));
    const actions = new ThreadActions(session, new TurnRoad(session, { document: null, queue: [], paused: false, planMode: false }));
    session.setActiveThread("thr-1");
    await actions.reload();
    expect(shell.invoke.mock.calls.map((call) => String(call[0]))).toEqual(expect.arrayContaining(["reconnect_workspace", "resume_thread"]));
    expect(session.store.getState().phase).toBe("ready");
    expect(session.store.getState().runtime?.model).toBe("m2");
    expect(session.loadedThreads.has(session.loadedKey("thr-1"))).toBe(true);

    answers.reconnect_workspace = () => {
      throw new Error("agent gone");
    };
    await actions.reload();
    expect(session.store.getState().phase).toBe("error");
    expect(session.store.getState().messages.at(-1)?.content).toBe("Reload chat failed: agent gone");
    expect(session.loadedThreads.has(session.loadedKey("thr-1"))).toBe(false);
  });

  it("switches the route: a missing supplier is refused, an unchanged route does nothing, a thread's session moves", async () => {
    const tabUpdates = vi.fn();
    const session = new ChatSession(sessionInputs({ threadId: "thr-1", onTabUpdate: tabUpdates }));
    const road = new TurnRoad(session, { document: null, queue: [], paused: false, planMode: false });
    const actions = new ThreadActions(session, road);
    session.setActiveThread("thr-1");
    session.setPhase("ready");
    const switchRuntime = vi.fn(() => Promise.resolve(RESUMED));
    const selection = { profileId: "p1", supplierId: "s1", realProviderOverride: "codex", supplierLabel: "Acme", supplierMissing: false };
    expect(await actions.applyRouteSwitch({ ...selection, supplierMissing: true }, { switchRuntime }, true)).toBe("Select a supplier first.");
    expect(await actions.applyRouteSwitch({ ...selection, profileId: "__default__", supplierId: null, realProviderOverride: null }, { switchRuntime }, true)).toBeNull();
    expect(await actions.applyRouteSwitch(selection, { switchRuntime }, false)).toBeNull();
    expect(await actions.applyRouteSwitch(selection, { switchRuntime }, true)).toBe("Switched to supplier Acme and resumed the current thread with a codex override.");
    expect(switchRuntime).toHaveBeenCalledWith(expect.objectContaining({ threadId: "thr-1", nextProfileId: "p1", nextSupplierId: "s1", nextRealProviderOverride: "codex" }));
    expect(tabUpdates).toHaveBeenCalledWith("tab-1", { profileId: "p1", supplierId: "s1", realProviderOverride: "codex" });
    expect(session.store.getState().phase).toBe("ready");
  });

  it("compares folders as the user sees them", () => {
    expect(sameFolder("/home/u/Proj/", "/home/u/proj")).toBe(true);
    expect(sameFolder("C:\\work\\", "c:/work")).toBe(true);
    expect(sameFolder("/home/u/a", "/home/u/b")).toBe(false);
  });
});
