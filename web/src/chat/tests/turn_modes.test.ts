// Fast mode and plan mode of a tab, stored on its thread through a stand-in
// native side.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { sessionInputs } from "./session_fixture";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../api/tests/fake_shell";
import { DEEPSEEK_API_HOST, modelCatalogForSupplier } from "../../settings/provider_store";
import { ChatSession } from "../chat_session";
import { TurnRoad } from "../turn_road";

type Answer = (args: Record<string, unknown>) => unknown;

describe("fast mode and plan mode", () => {
  let shell: FakeShell;
  const answers: Record<string, Answer> = {};
  let session: ChatSession;
  let road: TurnRoad;

  const calls = (command: string) => shell.invoke.mock.calls.filter((call) => call[0] === command).map((call) => call[1] as Record<string, unknown>);
  const lastNotice = () => session.store.getState().messages.at(-1)?.content;

  beforeEach(() => {
    for (const key of Object.keys(answers)) delete answers[key];
    shell = installFakeShell({ answer: (cmd, raw) => answers[cmd]?.((raw ?? {}) as Record<string, unknown>) ?? null });
    session = new ChatSession(sessionInputs());
    road = new TurnRoad(session, { document: null, queue: [], paused: false, planMode: false });
  });
  afterEach(() => removeFakeShell());

  it("stores fast mode on the thread and clears it by itself for a model without the fast tier", async () => {
    session.setActiveThread("thr-1");
    road.store.setState({ modelOverride: "gpt-5.4" });
    await road.modes.toggleFast();
    expect(road.modes.fastEnabled()).toBe(true);
    expect(session.store.getState().runtime?.serviceTier).toBe("fast");
    expect(calls("set_thread_service_tier_preference")).toEqual([{ workspaceId: "ws-1", threadId: "thr-1", serviceTier: "fast" }]);

    road.store.setState({ modelOverride: "gpt-5.4-mini" });
    road.modes.clearFastIfUnsupported();
    await Promise.resolve();
    expect(road.store.getState().speedOverride).toBe("__clear__");
    expect(session.store.getState().runtime?.serviceTier).toBe("default");
    expect(calls("set_thread_service_tier_preference").at(-1)).toMatchObject({ serviceTier: "default" });
  });

  it("says when the thread's speed could not be stored", async () => {
    answers.set_thread_service_tier_preference = () => {
      throw new Error("disk full");
    };
    session.setActiveThread("thr-1");
    road.store.setState({ modelOverride: "gpt-5.4" });
    await road.modes.setFast(true);
    expect(lastNotice()).toBe("Failed to save Fast mode: disk full");
  });

  it("plan mode without a thread is the tab's flag; with a thread it is the thread's collaboration mode, using the agent's preset", async () => {
    answers.list_collaboration_modes = () => ({ result: { data: [{ name: "Default", mode: "default" }, { name: "Plan", mode: "plan", model: "gpt-5.4", reasoning_effort: "high" }] } });
    answers.update_thread_collaboration_mode = (args) => ({ result: { collaborationMode: args.collaborationMode } });
    await road.modes.togglePlan();
    expect(road.modes.planEnabled()).toBe(true);
    expect(calls("update_thread_collaboration_mode")).toEqual([]);
    await road.modes.togglePlan();
    expect(road.modes.planEnabled()).toBe(false);

    session.setActiveThread("thr-1");
    await road.modes.togglePlan();
    expect(calls("update_thread_collaboration_mode")[0]).toMatchObject({
      threadId: "thr-1",
      collaborationMode: { mode: "plan", settings: { model: "gpt-5.4", developer_instructions: null, reasoning_effort: "high" } },
      model: null,
      modelOverrideExplicit: false,
    });
    expect(road.modes.planEnabled()).toBe(true);
    await road.modes.togglePlan();
    expect(road.modes.planEnabled()).toBe(false);
    await road.modes.togglePlan();
    expect(calls("list_collaboration_modes")).toHaveLength(1);
  });

  it("goes on without a preset the agent could not list, and reports a refused mode change", async () => {
    answers.list_collaboration_modes = () => {
      throw new Error("unsupported");
    };
    answers.update_thread_collaboration_mode = () => {
      throw new Error("thread busy");
    };
    session.setActiveThread("thr-1");
    await road.modes.togglePlan();
    const texts = session.store.getState().messages.map((message) => message.content);
    expect(texts).toContain("Failed to load plan preset, using local fallback: unsupported");
    expect(calls("update_thread_collaboration_mode")[0]?.collaborationMode).toMatchObject({ mode: "plan" });
    expect(lastNotice()).toBe("Command failed: thread busy");
    expect(road.modes.planEnabled()).toBe(false);
  });

  it("a supplier's own catalogue ignores other models, and another route starts the list over", async () => {
    road.selectModelCatalog("route-a", null);
    road.store.setState({ modelOverride: "gpt-5.4" });
    expect(road.activeModel().id).toBe("gpt-5.4");
    road.selectModelCatalog("route-b", modelCatalogForSupplier({ wire_api: "responses", base_url: `https://${DEEPSEEK_API_HOST}/v1` }));
    expect(road.store.getState().modelOverride).toBeNull();
    road.store.setState({ modelOverride: "gpt-5.4" });
    expect(road.activeModel().id).toBe("deepseek-v4-flash");
    await road.hydrateModels();
    expect(calls("list_models")).toEqual([]);
  });
});
