// The model picker shows the model the next turn really runs on, and offers
// it even when the built-in list lacks it.
import { afterEach, describe, expect, it } from "vitest";
import { sessionInputs } from "./session_fixture";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { ChatSession } from "../chat_session";
import { configuredModelOfConfigText } from "../pickers";
import { TurnRoad } from "../turn_road";

const NOT_BUILT = (command: string) => () => {
  throw new Error(`Command ${command} is not available yet: App-server pass-through commands is not built`);
};

function road(answers: Record<string, () => unknown>) {
  installFakeShell({ answer: (cmd) => answers[cmd]?.() ?? null });
  const session = new ChatSession(sessionInputs());
  return { session, road: new TurnRoad(session, { document: null, queue: [], paused: false, planMode: false }) };
}

afterEach(() => removeFakeShell());

describe("the model picker", () => {
  it.each([
    ["the agent's configuration", { config_read: () => ({ result: { config: { model: "fake-model" } } }) }],
    [
      "the configuration file when the agent cannot be asked",
      { config_read: NOT_BUILT("config_read"), read_codex_config_raw: () => 'model = "fake-model"\nmodel_provider = "fake"\n[model_providers.fake]\nmodel = "other"\n' },
    ],
  ])("shows the configured model before the first turn, read from %s, and offers it", async (_source, answers) => {
    const { session, road: turns } = road(answers);
    await session.refreshStatusSnapshot(false);
    expect(turns.activeModel()).toMatchObject({ id: "fake-model", model: { id: "fake-model", label: "fake-model" } });
    expect(turns.offeredModels()[0]?.id).toBe("fake-model");
    expect(turns.offeredModels().filter((model) => model.id === "fake-model")).toHaveLength(1);
    expect(turns.resolvedModel()).toBe("fake-model");
  });

  it("follows the thread's runtime model and the user's choice, and offers a listed model once", async () => {
    const { session, road: turns } = road({ config_read: () => ({ result: { config: { model: "fake-model" } } }) });
    await session.refreshStatusSnapshot(false);
    session.store.setState({ runtime: { ...(session.store.getState().runtime ?? {}), model: "gpt-5.4" } as never });
    expect(turns.activeModel().id).toBe("gpt-5.4");
    expect(turns.offeredModels().filter((model) => model.id === "gpt-5.4")).toHaveLength(1);
    expect(turns.offeredModels().some((model) => model.id === "fake-model")).toBe(false);
    turns.store.setState({ modelOverride: "gpt-5.2" });
    expect(turns.activeModel().id).toBe("gpt-5.2");
  });
});

describe("the configuration file's model", () => {
  it.each([
    ['model = "a"', "a"],
    ["  model='b' # note", "b"],
    ['model_provider = "x"\nmodel = "c"', "c"],
    ['[profiles.x]\nmodel = "d"', null],
    ['# model = "e"', null],
    ['model = ""', null],
    ["", null],
  ])("%j names %s", (config, expected) => {
    expect(configuredModelOfConfigText(config)).toBe(expected);
  });
});
