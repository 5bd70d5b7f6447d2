// The Codex prompts page as a settings section, bound to the desktop calls.
import { getCodexPromptSettingsState, getModelInstructionsThreadStore, saveCodexGlobalAgents } from "../../api/command_table";
import { listenModelInstructionsUpdates } from "../../api/events";
import type { SettingsSectionProps } from "../frame/section_registry";
import { CodexPromptsPage, type CodexPromptsDeps } from "./codex_prompts_page";

const DESKTOP_DEPS: CodexPromptsDeps = {
  loadState: () => getCodexPromptSettingsState(),
  saveAgents: (content) => saveCodexGlobalAgents({ content }),
  loadThreadStore: () => getModelInstructionsThreadStore(),
  listenThreadStore: (callback) => listenModelInstructionsUpdates(callback),
};

export default function CodexPromptsSection(props: SettingsSectionProps) {
  return (
    <CodexPromptsPage
      text={props.text}
      locale={props.locale}
      appSettings={props.appSettings}
      onAppSettingsAutoSave={props.onAppSettingsAutoSave}
      onFlushAppSettingsAutoSave={props.onFlushAppSettingsAutoSave}
      deps={DESKTOP_DEPS}
    />
  );
}
