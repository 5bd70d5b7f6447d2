// The suggestion menu above the composer ("/" commands, "@" mentions, "$"
// skills): grouped rows, one of them selected; a row is chosen by click.
import { useEffect, useRef } from "react";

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
