// The side chat's "/" menu: only the commands that change what its next
// message is sent with (fast, reasoning, model, permissions, plan). A typed
// command is not run on send; only a command chosen here is.
import type { ReactNode } from "react";
import { removeTrailingComposerBodyTextToken, type ComposerDocument } from "./composer_document";
import type { ComposerText } from "./composer_texts";
import { buildWorkspaceChatSlashCommands, filterSlashCommands } from "./slash_catalogue";
import { slashCommandRow, SuggestionMenu, suggestionMenuKeys, useSuggestionTrigger, type SuggestionMenuKeys } from "./suggestion_menu";

export const SIDE_CHAT_SLASH_COMMAND_IDS = ["fast", "reasoning", "model", "permissions", "plan"] as const;

export interface SideSlashMenu extends SuggestionMenuKeys {
  element: ReactNode;
}

export function useSideSlashMenu(input: {
  document: ComposerDocument | null;
  locale: string;
  texts: ComposerText;
  fastAvailable: boolean;
  setDocument: (document: ComposerDocument) => void;
  run: (commandId: string) => void;
}): SideSlashMenu {
  const { trigger, index, setIndex, dismiss } = useSuggestionTrigger(input.document);
  const active = trigger?.menu === "slash" ? trigger : null;
  const allowed = new Set<string>(SIDE_CHAT_SLASH_COMMAND_IDS);
  const commands = active ? filterSlashCommands(buildWorkspaceChatSlashCommands(input.locale), active.word, input.fastAvailable).filter((command) => allowed.has(command.id)) : [];
  const selected = Math.min(index, Math.max(0, commands.length - 1));
  const choose = (position: number) => {
    const command = commands[position] ?? commands[0];
    if (!active || !command || !input.document) return;
    input.setDocument(removeTrailingComposerBodyTextToken(input.document, active.token));
    input.run(command.id);
  };
  const element = active ? (
    <SuggestionMenu
      testId="side-slash-menu"
      groups={[{ title: input.texts.aiActions, rows: commands.map(slashCommandRow) }]}
      selectedIndex={selected}
      emptyText={input.texts.noSlashMatch}
      loadingText={null}
      onChoose={choose}
    />
  ) : null;
  return { element, ...suggestionMenuKeys({ open: active !== null, size: commands.length, selected, choose, setIndex, dismiss }) };
}
