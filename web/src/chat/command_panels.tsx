// The panels that slash commands open above the composer, in opening order,
// and the feedback and memory dialogs.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { asRecord, asText } from "../api/normalize";
import type { ChatCommands, CommandPanelId } from "./chat_commands";

export interface CommandPanelsProps {
  commands: ChatCommands;
  threadId: string | null;
  activeModelLabel: string;
  activePersonality: string | null;
  personalityLoading: boolean;
  rateLimits: unknown;
  onFocusComposer: () => void;
}

function PanelFrame(props: { id: CommandPanelId; title: string; closeLabel: string; onClose: () => void; children: ReactNode; onBack?: (() => void) | null; backLabel?: string }) {
  return (
    <section className="lu-command-panel" data-testid={`command-panel-${props.id}`}>
      <header className="lu-command-panel-header">
        {props.onBack ? (
          <button type="button" onClick={props.onBack}>
            {props.backLabel}
          </button>
        ) : null}
        <strong>{props.title}</strong>
        <button type="button" aria-label={props.closeLabel} onClick={props.onClose}>
          ×
        </button>
      </header>
      <div className="lu-command-panel-body">{props.children}</div>
    </section>
  );
}

interface LimitWindow {
  label: string;
  left: number;
}

/** The windows of each rate limit: by id when given, else the single limit. */
export function rateLimitWindows(status: unknown, texts: { primary: string; secondary: string }): { name: string; windows: LimitWindow[] }[] {
  const record = asRecord(status);
  const byId = asRecord(record.rateLimitsByLimitId);
  const limits = Object.keys(byId).length > 0 ? Object.values(byId) : record.rateLimits ? [record.rateLimits] : [];
  return limits.map((raw, index) => {
    const limit = asRecord(raw);
    const windows: LimitWindow[] = [];
    for (const [key, label] of [
      ["primary", texts.primary],
      ["secondary", texts.secondary],
    ] as const) {
      const window = asRecord(limit[key]);
      const used = Number(window.usedPercent ?? window.used_percent);
      if (Object.keys(window).length > 0 && Number.isFinite(used)) windows.push({ label, left: Math.max(0, 100 - Math.round(used)) });
    }
    return { name: asText(limit.limitName) || asText(limit.limitId) || `limit-${index + 1}`, windows };
  });
}

function ReviewPanel({ commands, onFocusComposer }: { commands: ChatCommands; onFocusComposer: () => void }) {
  const state = useStore(commands.store, (value) => value.review);
  const texts = commands.texts;
  const searchRef = useRef<HTMLInputElement>(null);
  useEffect(() => searchRef.current?.focus(), [state.view]);
  const needle = state.search.trim().toLowerCase();
  const options =
    state.view === "targets"
      ? [
          { key: "baseBranch", label: texts.reviewBaseBranch, choose: () => void commands.showBranches() },
          { key: "uncommittedChanges", label: texts.reviewUncommitted, choose: () => void commands.startReview("uncommittedChanges", null) },
        ].filter((option) => option.label.toLowerCase().includes(needle))
      : (state.branches ?? []).filter((branch) => branch.toLowerCase().includes(needle)).map((branch) => ({ key: branch, label: branch, choose: () => void commands.startReview("baseBranch", branch) }));
  const selected = options.length === 0 ? -1 : Math.min(state.selected, options.length - 1);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (options.length === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      commands.setReview({ selected: (Math.max(0, selected) + step + options.length) % options.length });
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (!state.starting) options[selected]?.choose();
    } else if (event.key === "Escape") {
      event.preventDefault();
      commands.closePanel("review");
      onFocusComposer();
    }
  };
  let empty: string | null = null;
  if (state.view === "branches" && state.branchesLoading) empty = texts.reviewLoadingBranches;
  else if (state.view === "branches" && state.branchesError) empty = state.branchesError;
  else if (state.view === "branches" && (state.branches ?? []).length === 0) empty = texts.reviewNoBranches;
  else if (options.length === 0) empty = texts.reviewNoMatch;
  return (
    <PanelFrame
      id="review"
      title={texts.reviewTitle}
      closeLabel={texts.close}
      onClose={() => commands.closePanel("review")}
      onBack={state.view === "branches" ? () => commands.setReview({ view: "targets", search: "", selected: 0 }) : null}
      backLabel={texts.back}
    >
      <input
        ref={searchRef}
        className="lu-command-panel-search"
        placeholder={state.view === "branches" ? texts.reviewSearchBranches : texts.search}
        value={state.search}
        onChange={(event) => commands.setReview({ search: event.target.value, selected: 0 })}
        onKeyDown={onKeyDown}
      />
      {empty !== null ? <div className="lu-command-panel-empty">{empty}</div> : null}
      <ul className="lu-command-panel-list" role="listbox">
        {options.map((option, index) => (
          <li key={option.key}>
            <button type="button" role="option" aria-selected={index === selected} disabled={state.starting} onClick={option.choose}>
              {option.label}
            </button>
          </li>
        ))}
      </ul>
    </PanelFrame>
  );
}

export function CommandPanels(props: CommandPanelsProps) {
  const { commands } = props;
  const state = useStore(commands.store);
  const texts = commands.texts;
  const panels = state.panels.map((id) => {
    switch (id) {
      case "mcp":
        return (
          <PanelFrame key={id} id={id} title={texts.mcpTitle} closeLabel={texts.close} onClose={() => commands.closePanel(id)}>
            {state.mcp.loading ? <div className="lu-command-panel-empty">{texts.mcpLoading}</div> : null}
            {state.mcp.error ? <div className="lu-command-panel-error">{state.mcp.error}</div> : null}
            {!state.mcp.loading && !state.mcp.error && state.mcp.servers.length === 0 ? <div className="lu-command-panel-empty">{texts.mcpEmpty}</div> : null}
            <ul className="lu-command-panel-list">
              {state.mcp.servers.map((server) => (
                <li key={server.name} className="lu-command-panel-row">
                  <strong>{server.name}</strong>
                  <span>{texts.mcpCounts(server.tools, server.resources, server.templates)}</span>
                  <span>{texts.mcpAuthStatus(server.authStatus)}</span>
                  {server.authStatus === "notLoggedIn" ? (
                    <button type="button" disabled={state.mcp.authorizing !== null} onClick={() => void commands.authenticateMcp(server.name)}>
                      {state.mcp.authorizing === server.name ? texts.mcpAuthorizing : texts.mcpAuthenticate}
                    </button>
                  ) : null}
                </li>
              ))}
            </ul>
          </PanelFrame>
        );
      case "status": {
        const limits = rateLimitWindows(props.rateLimits, { primary: texts.statusPrimary, secondary: texts.statusSecondary });
        const windows = limits.flatMap((limit) => limit.windows.map((window) => ({ key: `${limit.name}:${window.label}`, title: `${limit.name} · ${window.label}`, left: window.left })));
        return (
          <PanelFrame key={id} id={id} title={texts.statusTitle} closeLabel={texts.close} onClose={() => commands.closePanel(id)}>
            <dl className="lu-command-panel-facts">
              <dt>{texts.statusSession}</dt>
              <dd>{props.threadId ?? texts.statusNotStarted}</dd>
              <dt>{texts.statusModel}</dt>
              <dd>{props.activeModelLabel}</dd>
            </dl>
            {windows.length === 0 ? <div className="lu-command-panel-empty">{texts.statusNoWindows}</div> : null}
            {windows.map((window) => (
              <div key={window.key} className="lu-command-panel-limit">
                <span>{window.title}</span>
                <span>{texts.statusLeft(window.left)}</span>
                <div className="lu-command-panel-bar">
                  <div style={{ width: `${window.left}%` }} />
                </div>
              </div>
            ))}
          </PanelFrame>
        );
      }
      case "derive":
        return (
          <PanelFrame key={id} id={id} title={texts.deriveTitle} closeLabel={texts.close} onClose={() => commands.closePanel(id)}>
            {(
              [
                ["worktree", texts.deriveWorktree, texts.deriveWorktreeHint],
                ["local", texts.deriveLocal, texts.deriveLocalHint],
              ] as const
            ).map(([kind, label, hint]) => (
              <button key={kind} type="button" className="lu-command-panel-option" disabled={state.derive.running !== null} onClick={() => void commands.derive(kind)}>
                <strong>{state.derive.running === kind ? texts.working : label}</strong>
                <span>{hint}</span>
              </button>
            ))}
          </PanelFrame>
        );
      case "personality": {
        const needle = state.personalitySearch.trim().toLowerCase();
        const options = texts.personalityOptions.filter((option) => `${option.label} ${option.description}`.toLowerCase().includes(needle));
        return (
          <PanelFrame key={id} id={id} title={texts.personalityTitle} closeLabel={texts.close} onClose={() => commands.closePanel(id)}>
            <input className="lu-command-panel-search" placeholder={texts.search} value={state.personalitySearch} onChange={(event) => commands.store.setState({ personalitySearch: event.target.value })} />
            {props.personalityLoading ? <div className="lu-command-panel-empty">{texts.personalityLoading}</div> : null}
            {options.map((option) => (
              <button key={option.id} type="button" className="lu-command-panel-option" data-active={props.activePersonality === option.id} onClick={() => commands.choosePersonality(option.id)}>
                <strong>
                  {props.activePersonality === option.id ? "✓ " : ""}
                  {option.label}
                </strong>
                <span>{option.description}</span>
              </button>
            ))}
          </PanelFrame>
        );
      }
      case "review":
        return <ReviewPanel key={id} commands={commands} onFocusComposer={props.onFocusComposer} />;
      default:
        return null;
    }
  });
  return panels.length > 0 ? <div className="lu-command-panels">{panels}</div> : null;
}

export function CommandDialogs({ commands }: { commands: ChatCommands }) {
  const feedback = useStore(commands.store, (state) => state.feedback);
  const memory = useStore(commands.store, (state) => state.memory);
  const texts = commands.texts;
  return (
    <>
      {feedback.open ? (
        <div className="lu-approval-overlay" data-testid="feedback-dialog">
          <div className="lu-approval-card" role="dialog" aria-modal="true" aria-label={texts.feedbackTitle}>
            <h2>{texts.feedbackTitle}</h2>
            <div className="lu-command-choices" role="radiogroup">
              {texts.feedbackClassifications.map((option) => (
                <label key={option.id}>
                  <input type="radio" name="feedback-classification" checked={feedback.classification === option.id} onChange={() => commands.setFeedback({ classification: option.id })} />
                  {option.label}
                </label>
              ))}
            </div>
            <textarea placeholder={texts.feedbackReasonPlaceholder} value={feedback.reason} onChange={(event) => commands.setFeedback({ reason: event.target.value })} />
            <label>
              <input type="checkbox" checked={feedback.includeLogs} onChange={(event) => commands.setFeedback({ includeLogs: event.target.checked })} />
              {texts.feedbackIncludeLogs}
            </label>
            <div className="lu-approval-actions">
              <button type="button" disabled={feedback.submitting} onClick={() => commands.setFeedback({ open: false })}>
                {texts.close}
              </button>
              <button type="button" className="lu-approval-allow" disabled={feedback.submitting} onClick={() => void commands.submitFeedback()}>
                {feedback.submitting ? texts.feedbackSubmitting : texts.feedbackSubmit}
              </button>
            </div>
          </div>
        </div>
      ) : null}
      {memory.open ? (
        <div className="lu-approval-overlay" data-testid="memory-dialog">
          <div className="lu-approval-card" role="dialog" aria-modal="true" aria-label={texts.memoryTitle}>
            <h2>{texts.memoryTitle}</h2>
            <p>{texts.memoryDescription}</p>
            <label>
              <input type="checkbox" checked={memory.useMemories} onChange={(event) => commands.setMemory({ useMemories: event.target.checked })} />
              {texts.memoryUse}
              <small>{texts.memoryUseHint}</small>
            </label>
            <label>
              <input type="checkbox" checked={memory.generateMemories} onChange={(event) => commands.setMemory({ generateMemories: event.target.checked })} />
              {texts.memoryGenerate}
              <small>{texts.memoryGenerateHint}</small>
            </label>
            <div className="lu-approval-actions">
              <button type="button" disabled={memory.saving} onClick={() => commands.setMemory({ open: false })}>
                {texts.close}
              </button>
              <button type="button" className="lu-approval-allow" disabled={memory.saving} onClick={() => void commands.saveMemory()}>
                {memory.saving ? texts.memorySaving : texts.memoryDone}
              </button>
            </div>
          </div>
        </div>
      ) : null}
    </>
  );
}
