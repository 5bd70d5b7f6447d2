// The chat page's three suggestion menus ("/" commands, "@" plug-ins and
// files, "$" skills and apps): which one the trailing word opens, its rows,
// the selection, and what choosing a row does to the composer document.
import { useEffect, useState, type ReactNode } from "react";
import {
  createComposerDocumentFromPlainText,
  insertCapabilityFromTrailingToken,
  insertPluginMentionFromTrailingToken,
  removeTrailingComposerBodyTextToken,
} from "../composer/composer_document";
import {
  buildSkillSuggestions,
  filterMentionSuggestions,
  loadMentionSuggestions,
  loadSkillLists,
  type MentionSuggestion,
  type SkillSuggestion,
  type SuggestionRoute,
} from "../composer/composer_suggestions";
import type { ComposerText } from "../composer/composer_texts";
import { buildWorkspaceChatSlashCommands, filterSlashCommands, type SlashCommand } from "../composer/slash_catalogue";
import { slashCommandRow, SuggestionMenu, suggestionMenuKeys, useSuggestionTrigger, type SuggestionGroup, type SuggestionMenuKeys } from "../composer/suggestion_menu";
import type { TurnRoad } from "./turn_road";

export interface ComposerMenus extends SuggestionMenuKeys {
  element: ReactNode;
  /** Forgets the loaded "$" lists so that the next "$" menu reads them again. */
  refreshSkills: () => void;
}

export function useComposerMenus(input: {
  road: TurnRoad;
  locale: string;
  texts: ComposerText;
  fastAvailable: boolean;
  route: SuggestionRoute;
  threadId: string | null;
  onSkillLoadError: (message: string) => void;
  sideChat: { open: boolean; name: string; description: string; onOpen: () => void };
}): ComposerMenus {
  const { road, texts } = input;
  const { trigger: active, index, setIndex, dismiss } = useSuggestionTrigger(road.store.getState().document);
  const [mentions, setMentions] = useState<MentionSuggestion[] | null>(null);
  const [skillLists, setSkillLists] = useState<{ skills: unknown; apps: unknown } | null>(null);
  const routeKey = JSON.stringify(input.route);

  useEffect(() => {
    if (active?.menu !== "mention") return undefined;
    let alive = true;
    void loadMentionSuggestions(input.route, input.locale).then((rows) => alive && setMentions(rows));
    return () => {
      alive = false;
    };
    // Reloaded when the menu opens on another route.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active?.menu, routeKey, input.locale]);

  useEffect(() => {
    if (active?.menu !== "skill") return undefined;
    let alive = true;
    void loadSkillLists(input.route, input.threadId).then((lists) => {
      if (!alive) return;
      if (lists.error) input.onSkillLoadError(lists.error);
      setSkillLists(lists);
    });
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active?.menu, routeKey, input.threadId]);

  let groups: SuggestionGroup[] = [];
  let choose: (position: number) => void = () => undefined;
  let emptyText = texts.noSlashMatch;
  let loadingText: string | null = null;
  let testId = "slash-menu";
  if (active?.menu === "slash") {
    const commands: SlashCommand[] = filterSlashCommands(buildWorkspaceChatSlashCommands(input.locale), active.word, input.fastAvailable);
    // The catalogue is already in category order, so the running row index is the list index.
    groups = [
      { title: texts.aiActions, rows: commands.filter((command) => command.category === "ai").map(slashCommandRow) },
      { title: texts.workspaceActions, rows: commands.filter((command) => command.category === "project").map(slashCommandRow) },
    ];
    choose = (position) => {
      const command = commands[position] ?? commands[0];
      if (!command) return;
      road.setDocument(removeTrailingComposerBodyTextToken(road.store.getState().document, active.token));
      if (!road.runCommand(command.id)) road.setDocument(createComposerDocumentFromPlainText(`${command.command} `));
    };
  } else if (active?.menu === "mention") {
    testId = "mention-menu";
    emptyText = texts.noMentionMatch;
    loadingText = mentions === null ? texts.loadingMentions : null;
    const rows = filterMentionSuggestions(mentions ?? [], "@", active.word);
    const plugins = rows.filter((row) => row.kind === "plugin");
    const files = rows.filter((row) => row.kind === "file");
    const ordered = [...plugins, ...files];
    groups = [
      { title: texts.plugins, rows: plugins.map((row) => ({ key: `p:${row.path}`, command: row.command, label: row.name, description: row.description, badge: texts.plugins })) },
      { title: texts.files, rows: files.map((row) => ({ key: `f:${row.path}`, command: row.command, label: row.name, description: row.description, badge: texts.files })) },
    ];
    choose = (position) => {
      const row = ordered[position] ?? ordered[0];
      if (!row) return;
      road.setDocument(insertPluginMentionFromTrailingToken(road.store.getState().document, { token: active.token, label: row.name, entityId: row.path, path: row.path, kind: row.kind }));
    };
  } else if (active?.menu === "skill") {
    testId = "skill-menu";
    emptyText = texts.noSkillMatch;
    loadingText = skillLists === null ? texts.loadingSkills : null;
    const all: SkillSuggestion[] = buildSkillSuggestions(skillLists?.skills ?? null, skillLists?.apps ?? null, input.sideChat);
    const rows = filterMentionSuggestions(all, "$", active.word);
    const byKind = (kind: SkillSuggestion["kind"]) => rows.filter((row) => row.kind === kind);
    const ordered = [...byKind("action"), ...byKind("skill"), ...byKind("app")];
    groups = [
      { title: texts.actions, rows: byKind("action").map((row) => ({ key: `x:${row.command}`, command: row.command, label: row.name, description: row.description, badge: texts.actions })) },
      { title: texts.skills, rows: byKind("skill").map((row) => ({ key: `s:${row.command}`, command: row.command, label: row.name, description: row.description, badge: texts.skills })) },
      { title: texts.apps, rows: byKind("app").map((row) => ({ key: `a:${row.command}`, command: row.command, label: row.name, description: row.description, badge: texts.apps })) },
    ];
    choose = (position) => {
      const row = ordered[position] ?? ordered[0];
      if (!row) return;
      if (row.kind === "action") {
        road.setDocument(removeTrailingComposerBodyTextToken(road.store.getState().document, active.token));
        input.sideChat.onOpen();
        return;
      }
      road.setDocument(
        insertCapabilityFromTrailingToken(road.store.getState().document, { token: active.token, label: row.name, entityId: row.path || row.command, path: row.path || row.command, kind: row.kind === "app" ? "app" : "skill" }),
      );
    };
  }
  const size = groups.reduce((sum, group) => sum + group.rows.length, 0);
  const selected = Math.min(index, Math.max(0, size - 1));
  const element = active ? (
    <SuggestionMenu
      testId={testId}
      groups={groups}
      selectedIndex={selected}
      emptyText={emptyText}
      loadingText={loadingText}
      onChoose={(position) => {
        choose(position);
        setIndex(0);
      }}
    />
  ) : null;
  return {
    element,
    refreshSkills: () => setSkillLists(null),
    ...suggestionMenuKeys({ open: active !== null, size, selected, choose, setIndex, dismiss }),
  };
}
