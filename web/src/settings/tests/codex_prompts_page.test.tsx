import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CommandUnavailableError } from "../../api/runtime";
import { createDefaultAppSettings, type AppSettings } from "../../api/settings/app_settings";
import { combinedPreview, overrideValue } from "../prompts/codex_prompts_logic";
import { CodexPromptsPage, PROMPT_SAVE_DELAY_MS, type CodexPromptsDeps } from "../prompts/codex_prompts_page";
import { getSettingsPageText } from "../settings_text";

const STATE = {
  globalAgentsPath: "/home/u/.codex/AGENTS.md",
  globalAgentsContent: "be brief",
  baseInstructionsDefaultContent: "You are Codex.",
  baseInstructionsSourcePath: "/opt/codex/prompt.md",
  developerInstructionsDefaultContent: "Use the terminal.",
  developerInstructionsPlatformContent: "",
};

function harness(patch: Partial<CodexPromptsDeps> = {}, settingsPatch: Record<string, unknown> = {}, locale = "en-US") {
  let announce: (store: unknown) => void = () => undefined;
  const deps: CodexPromptsDeps = {
    loadState: vi.fn(() => Promise.resolve(STATE)),
    saveAgents: vi.fn((content: string) => Promise.resolve({ ...STATE, globalAgentsContent: content })),
    loadThreadStore: vi.fn(() => Promise.resolve({ revision: 1, entries: [] })),
    listenThreadStore: vi.fn((callback: (store: unknown) => void) => {
      announce = callback;
      return () => undefined;
    }),
    ...patch,
  };
  const autoSave = vi.fn();
  const flush = vi.fn((next?: AppSettings) => Promise.resolve(next ?? createDefaultAppSettings()));
  const appSettings = { ...createDefaultAppSettings(), ...settingsPatch };
  const view = render(
    <CodexPromptsPage text={getSettingsPageText(locale)} locale={locale} appSettings={appSettings} onAppSettingsAutoSave={autoSave} onFlushAppSettingsAutoSave={flush} deps={deps} />,
  );
  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return { deps, autoSave, flush, view, settle, announce: (store: unknown) => act(() => announce(store)) };
}

describe("codex prompts page", () => {
  it.each(["en-US", "zh-CN"])("shows its editors, defaults and badges in %s", async (locale) => {
    const text = getSettingsPageText(locale);
    const { settle } = harness({}, {}, locale);
    await settle();
    expect(screen.getByText(text.codexPromptsGlobalAgentsHint)).toBeInTheDocument();
    expect(screen.getByTestId("codex-prompts-agents-editor")).toHaveValue("be brief");
    expect(screen.getByTestId("codex-prompts-base-editor")).toHaveValue("You are Codex.");
    expect(screen.getAllByText(text.codexPromptsEffectiveDefault)).toHaveLength(2);
    expect(screen.getByText(text.codexPromptsNotConfigured)).toBeInTheDocument();
    expect(screen.getByText(`${text.codexPromptsPathLabel}: /home/u/.codex/AGENTS.md`)).toBeInTheDocument();
  });

  it("stores no override for the default typed back or a cleared editor", () => {
    const cases: Array<[string, string | null]> = [
      ["You are Codex.", null],
      ["  You are Codex.\n", null],
      ["   ", null],
      ["You are Codex. Be kind.", "You are Codex. Be kind."],
    ];
    for (const [typed, stored] of cases) expect([typed, overrideValue(typed, "You are Codex.")]).toEqual([typed, stored]);
  });

  it("auto-saves an override 650 ms after typing, flushes on blur and resets at once", async () => {
    const { autoSave, flush, settle } = harness();
    await settle();
    const editor = screen.getByTestId("codex-prompts-base-editor");
    fireEvent.change(editor, { target: { value: "Custom base" } });
    expect(autoSave).toHaveBeenLastCalledWith(expect.objectContaining({ codexBaseInstructionsOverride: "Custom base" }), PROMPT_SAVE_DELAY_MS);
    fireEvent.blur(editor);
    expect(flush).toHaveBeenLastCalledWith(expect.objectContaining({ codexBaseInstructionsOverride: "Custom base" }));
    fireEvent.click(screen.getByTestId("codex-prompts-base-reset"));
    expect(flush).toHaveBeenLastCalledWith(expect.objectContaining({ codexBaseInstructionsOverride: null }));
  });

  it("blocks clearing the Vantor text while a conversation uses it, and ignores older store revisions", async () => {
    const { autoSave, settle, announce } = harness({ loadThreadStore: vi.fn(() => Promise.resolve({ revision: 5, entries: [{ threadId: "t1", enabled: true }] })) }, { codexVantorInstructions: "think twice" });
    await settle();
    const editor = screen.getByTestId("codex-prompts-vantor-editor");
    fireEvent.change(editor, { target: { value: "  " } });
    const blocked = "1 conversation still has Vantor enabled. Disable Vantor in those conversations before clearing its content.";
    expect(screen.getAllByText(blocked).length).toBeGreaterThan(0);
    expect(autoSave).not.toHaveBeenCalled();
    expect(editor).toHaveValue("think twice");
    expect(screen.getByTestId("codex-prompts-vantor-clear")).toBeDisabled();
    announce({ revision: 4, entries: [] });
    expect(screen.getByTestId("codex-prompts-vantor-clear")).toBeDisabled();
    announce({ revision: 6, entries: [{ threadId: "t1", enabled: false }] });
    expect(screen.getByTestId("codex-prompts-vantor-clear")).toBeEnabled();
    fireEvent.change(editor, { target: { value: "" } });
    expect(autoSave).toHaveBeenLastCalledWith(expect.objectContaining({ codexVantorInstructions: null }), PROMPT_SAVE_DELAY_MS);
  });

  it("leaves the Vantor editor out where the build has no per-conversation switch", async () => {
    const { settle } = harness({ loadThreadStore: vi.fn(() => Promise.reject(new CommandUnavailableError("x", "get_model_instructions_thread_store"))) });
    await settle();
    expect(screen.queryByTestId("codex-prompts-vantor")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("saves AGENTS on request and reports load and save failures", async () => {
    const { deps, settle } = harness({ saveAgents: vi.fn(() => Promise.reject(new Error("disk full"))) }, {}, "zh-CN");
    await settle();
    fireEvent.change(screen.getByTestId("codex-prompts-agents-editor"), { target: { value: "new rules" } });
    fireEvent.click(screen.getByTestId("codex-prompts-save-agents"));
    expect(deps.saveAgents).toHaveBeenCalledWith("new rules");
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("Codex 指令保存失败：disk full");
    const failed = harness({ loadState: vi.fn(() => Promise.reject(new Error("no home"))) });
    await failed.settle();
    expect(screen.getAllByRole("alert").at(-1)).toHaveTextContent("Codex prompts failed to load: no home");
  });

  it("previews the combination with unsaved AGENTS edits and without a blank platform block", () => {
    const text = getSettingsPageText("en-US");
    const parts = { base: "B", developer: "D", platform: " ", vantor: "", agentsPath: "/a/AGENTS.md", agents: "unsaved" };
    expect(combinedPreview(parts, text)).toBe(["# baseInstructions", "B", "", "# developerInstructions", "D", "", `# ${text.codexPromptsVantorPreviewHeading}`, "empty", "", "# /a/AGENTS.md", "unsaved"].join("\n"));
    expect(combinedPreview({ ...parts, platform: "P", vantor: null, base: "" }, text)).toContain(`# ${text.codexPromptsPlatformPolicyPreviewHeading}\nP\n\n# /a/AGENTS.md`);
    expect(combinedPreview({ ...parts, base: "" }, text)).toContain(text.codexPromptsPreviewBaseMissing);
  });
});
