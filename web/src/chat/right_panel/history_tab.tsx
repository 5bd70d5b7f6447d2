// The workspace's conversations, newest first, as the history tab shows them.
import type { RightPanelText } from "./right_panel_texts";

export interface HistoryRow {
  id: string;
  title: string;
  updatedAt: number | null;
}

export function HistoryTab(props: { rows: readonly HistoryRow[]; activeThreadId: string | null; texts: RightPanelText; relativeTime: (epochSeconds: number) => string; onOpen: (threadId: string) => void }) {
  if (props.rows.length === 0) return <p className="lu-rp-empty">{props.texts.historyEmpty}</p>;
  return (
    <ul className="lu-history-list" data-testid="history-tab">
      {props.rows.map((row) => (
        <li key={row.id}>
          <button type="button" className="lu-history-row" data-active={row.id === props.activeThreadId} aria-current={row.id === props.activeThreadId ? "true" : undefined} onClick={() => props.onOpen(row.id)}>
            <span className="lu-history-title">{row.title}</span>
            {row.updatedAt !== null ? <span className="lu-history-time">{props.relativeTime(row.updatedAt)}</span> : null}
          </button>
        </li>
      ))}
    </ul>
  );
}
