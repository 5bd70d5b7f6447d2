// The suggestion menu above the composer ("/" commands, "@" mentions, "$"
// skills): grouped rows, one of them selected; a row is chosen by click.
import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { composerDocumentPlainText, detectComposerTrigger, resolveComposerEnterAction, type ComposerDocument, type ComposerSendBehavior } from "./composer_document";
import type { ComposerKeyHandlers } from "./composer_editor";
import type { SlashCommand } from "./slash_catalogue";

export interface SuggestionRow {
  key: string;
  command: string;
  label: string;
  description: string;
  badge?: string;
}

export interface SuggestionGroup {
  title: string;
  rows: SuggestionRow[];
}

/** A "/" command as a menu row. */
export function slashCommandRow(command: SlashCommand): SuggestionRow {
  return { key: command.id, command: command.command, label: command.label, description: command.description };
}

/** The menu the document's trailing word opens, until Escape dismisses it for that text, and the selected row. */
export function useSuggestionTrigger(document: ComposerDocument | null) {
  const plain = document ? composerDocumentPlainText(document) : "";
  const trigger = detectComposerTrigger(plain);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  return { trigger: dismissed !== plain ? trigger : null, index, setIndex, dismiss: () => setDismissed(plain) };
}

/** The keys of an open suggestion menu, as the composer's editor hands them over. */
export interface SuggestionMenuKeys {
  open: boolean;
  onArrow: (direction: "up" | "down") => boolean;
  onChoose: () => boolean;
  onEscape: () => boolean;
  onDocumentChanged: () => void;
}

/** Arrows move the selection round the rows, Enter or Tab chooses it, Escape dismisses the menu for the current text. */
export function suggestionMenuKeys(menu: { open: boolean; size: number; selected: number; choose: (index: number) => void; setIndex: Dispatch<SetStateAction<number>>; dismiss: () => void }): SuggestionMenuKeys {
  const { size } = menu;
  return {
    open: menu.open,
    onArrow: (direction) => {
      if (!menu.open || size === 0) return false;
      menu.setIndex((value) => (direction === "down" ? (value + 1) % size : (value - 1 + size) % size));
      return true;
    },
    onChoose: () => {
      if (!menu.open || size === 0) return false;
      menu.choose(menu.selected);
      menu.setIndex(0);
      return true;
    },
    onEscape: () => {
      if (!menu.open) return false;
      menu.dismiss();
      return true;
    },
    onDocumentChanged: () => menu.setIndex(0),
  };
}

/**
 * The editor's key commands of a composer with a suggestion menu: while the
 * menu is open it takes the arrows, Escape, Tab and a plain Enter; otherwise
 * Enter sends as the send behaviour says.
 */
export function suggestionMenuEditorKeys(
  menu: SuggestionMenuKeys,
  behavior: ComposerSendBehavior,
  send: () => void,
): Pick<ComposerKeyHandlers, "onArrowCommand" | "onEscapeCommand" | "onTabCommand" | "onEnterCommand"> {
  return {
    onArrowCommand: (direction) => menu.onArrow(direction),
    onEscapeCommand: () => menu.onEscape(),
    onTabCommand: () => menu.onChoose(),
    onEnterCommand: (event) => {
      if (event === null) return false;
      if (menu.open && !event.shiftKey && !event.ctrlKey && menu.onChoose()) return true;
      if (resolveComposerEnterAction(event, behavior) !== "send") return false;
      send();
      return true;
    },
  };
}

export function SuggestionMenu(props: {
  testId: string;
  groups: SuggestionGroup[];
  selectedIndex: number;
  emptyText: string;
  loadingText?: string | null;
  onChoose: (index: number) => void;
}) {
  const listRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const selected = listRef.current?.querySelector<HTMLElement>('[data-selected="true"]');
    selected?.scrollIntoView?.({ block: "nearest" });
  }, [props.selectedIndex]);
  const groups = props.groups.filter((group) => group.rows.length > 0);
  let running = -1;
  return (
    <div className="lu-suggestion-menu" data-testid={props.testId} role="listbox" ref={listRef}>
      {props.loadingText ? <div className="lu-suggestion-empty">{props.loadingText}</div> : null}
      {groups.length === 0 && !props.loadingText ? <div className="lu-suggestion-empty">{props.emptyText}</div> : null}
      {groups.map((group) => (
        <div key={group.title} className="lu-suggestion-group">
          <div className="lu-suggestion-title">{group.title}</div>
          {group.rows.map((row) => {
            running += 1;
            const index = running;
            return (
              <button
                key={row.key}
                type="button"
                role="option"
                aria-selected={index === props.selectedIndex}
                data-selected={index === props.selectedIndex}
                className="lu-suggestion-row"
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => props.onChoose(index)}
              >
                <span className="lu-suggestion-command">{row.command}</span>
                <span className="lu-suggestion-label">{[row.label, row.description].filter((part) => part.length > 0).join(" · ")}</span>
                {row.badge ? <span className="lu-suggestion-badge">{row.badge}</span> : null}
              </button>
            );
          })}
        </div>
      ))}
    </div>
  );
}
