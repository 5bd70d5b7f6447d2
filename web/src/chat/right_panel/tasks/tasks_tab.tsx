// The task board of the chat's thread: its Symphony work units by workflow
// status, with moving, deleting, opening and creating follow-up tasks.
import { useCallback, useEffect, useRef, useState } from "react";
import { createSymphonyFollowUpTaskForThread, deleteSymphonyWorkUnit, getSymphonyThreadContext, updateSymphonyWorkUnit } from "../../../api/command_table";
import { listenSymphonyStoreInvalidated } from "../../../api/events";
import { RightPanelIcon } from "../right_panel_icons";
import type { RightPanelText, TaskStatus } from "../right_panel_texts";
import { boardTasks, humanizeWord, labelTone, relativeTaskTime, selectTask, taskEvents, TASK_STATUS_WORDS, TASK_STATUSES, type BoardTask } from "./task_board";
import { CreateTaskDialog } from "./create_task_dialog";

export interface TasksTabProps {
  workspaceId: string;
  threadId: string | null;
  disabled: boolean;
  texts: RightPanelText["tasks"];
  onOpenWorkUnitThread: (childThreadId: string) => void;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function useThreadContext(workspaceId: string, threadId: string | null, disabled: boolean) {
  const [state, setState] = useState<{ context: unknown; loading: boolean; error: string | null }>({ context: null, loading: false, error: null });
  const request = useRef(0);
  const reload = useCallback(() => {
    if (threadId === null || disabled) return Promise.resolve();
    const id = ++request.current;
    setState((current) => ({ ...current, loading: true }));
    return getSymphonyThreadContext({ workspaceId, threadId }).then(
      (context) => {
        if (id === request.current) setState({ context, loading: false, error: null });
      },
      // A failed read keeps the context already shown.
      (error: unknown) => {
        if (id === request.current) setState((current) => ({ ...current, loading: false, error: errorText(error) }));
      },
    );
  }, [workspaceId, threadId, disabled]);
  useEffect(() => {
    setState({ context: null, loading: false, error: null });
    void reload();
    if (threadId === null || disabled) return undefined;
    return listenSymphonyStoreInvalidated(() => void reload());
  }, [reload, threadId, disabled]);
  return { ...state, reload };
}

export function TasksTab(props: TasksTabProps) {
  const texts = props.texts;
  const { context, loading, error, reload } = useThreadContext(props.workspaceId, props.threadId, props.disabled);
  const [selected, setSelected] = useState<string | null>(null);
  const [compact, setCompact] = useState(true);
  const [collapsed, setCollapsed] = useState<Partial<Record<TaskStatus | "activity", boolean>>>({});
  const [creating, setCreating] = useState<TaskStatus | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [menuFor, setMenuFor] = useState<string | null>(null);

  if (props.disabled) return <p className="lu-rp-empty">{texts.preview}</p>;
  if (props.threadId === null) return <p className="lu-rp-empty">{texts.noThread}</p>;

  const tasks = boardTasks(context);
  const events = taskEvents(context);
  const selectedId = selectTask(tasks, selected, props.threadId);
  const now = Date.now();
  const run = (action: Promise<unknown>) => {
    setActionError(null);
    action.then(reload, (failure: unknown) => setActionError(errorText(failure)));
  };
  const move = (task: BoardTask, status: TaskStatus) => {
    // Only tasks of the loaded context are moved; a stale card is ignored.
    if (status === task.status || !tasks.some((entry) => entry.id === task.id)) return;
    run(updateSymphonyWorkUnit({ input: { childThreadId: task.childThreadId, state: TASK_STATUS_WORDS[status] } }));
  };
  const threadId = props.threadId;

  return (
    <div className="lu-tasks" data-testid="tasks-tab">
      <div className="lu-tasks-header">
        <span className="lu-tasks-total">{tasks.length}</span>
        {TASK_STATUSES.map((status) => (
          <span key={status} className="lu-tasks-count" data-status={status} title={texts.statuses[status]}>
            <span className="lu-tasks-status-dot" aria-hidden="true" />
            {tasks.filter((task) => task.status === status).length}
          </span>
        ))}
        <button type="button" className="lu-rp-text-button" onClick={() => setCompact((value) => !value)}>
          {compact ? texts.cardView : texts.compactView}
        </button>
      </div>
      {error ? <p className="lu-rp-error" role="alert">{error}</p> : null}
      {actionError ? <p className="lu-rp-error" role="alert">{actionError}</p> : null}
      {loading && tasks.length === 0 && context === null ? <p className="lu-rp-empty">{texts.loading}</p> : null}
      {TASK_STATUSES.map((status) => {
        const column = tasks.filter((task) => task.status === status);
        const isCollapsed = collapsed[status] === true;
        return (
          <section key={status} className="lu-tasks-section" data-status={status} data-testid={`tasks-section-${status}`}>
            <header className="lu-tasks-section-header">
              <button type="button" className="lu-rp-text-button" aria-expanded={!isCollapsed} onClick={() => setCollapsed((state) => ({ ...state, [status]: !isCollapsed }))}>
                <span className="lu-tasks-status-dot" aria-hidden="true" />
                {texts.statuses[status]} <span className="lu-tasks-count">{column.length}</span>
              </button>
              <button type="button" className="lu-rp-icon-button" aria-label={texts.createIn(texts.statuses[status])} title={texts.createIn(texts.statuses[status])} onClick={() => setCreating(status)}>
                <RightPanelIcon name="plus" size={14} />
              </button>
            </header>
            {isCollapsed ? null : column.length === 0 ? (
              <button type="button" className="lu-rp-text-button lu-tasks-new" onClick={() => setCreating(status)}>
                {texts.newTaskInline}
              </button>
            ) : (
              column.map((task) => (
                <article key={task.id} className={`lu-task${compact ? " lu-task--compact" : ""}`} data-selected={task.id === selectedId} data-testid="task-card" onClick={() => setSelected(task.id)}>
                  <div className="lu-task-line">
                    <span className="lu-task-ref">{task.ref}</span>
                    {task.secondaryRef ? <span className="lu-task-secondary">{task.secondaryRef}</span> : null}
                    <span className="lu-task-title">{task.title}</span>
                  </div>
                  {!compact && task.description ? <p className="lu-task-description">{task.description}</p> : null}
                  {!compact && task.labels.length > 0 ? (
                    <div className="lu-task-labels">
                      {task.labels.map((label) => (
                        <span key={label} className="lu-task-label" data-tone={labelTone(label)}>
                          {label}
                        </span>
                      ))}
                    </div>
                  ) : null}
                  <div className="lu-task-meta">
                    <span data-priority={task.priority}>{texts.priorities[task.priority]}</span>
                    {task.runtimeState ? <span className="lu-task-runtime">{texts.runtime[task.runtimeState]}</span> : null}
                    <span>{relativeTaskTime(task.updatedAt, now, texts)}</span>
                    <select className="lu-rp-select" aria-label={texts.changeStatus} title={texts.changeStatus} value={task.status} onChange={(event) => move(task, event.target.value as TaskStatus)}>
                      {TASK_STATUSES.map((option) => (
                        <option key={option} value={option}>
                          {texts.statuses[option]}
                        </option>
                      ))}
                    </select>
                    <button type="button" className="lu-rp-text-button" title={texts.openTitle(task.title)} onClick={() => props.onOpenWorkUnitThread(task.childThreadId)}>
                      {texts.open}
                    </button>
                    <span className="lu-task-menu">
                      <button type="button" className="lu-rp-icon-button" aria-label={texts.moreOptions} aria-expanded={menuFor === task.id} onClick={() => setMenuFor((current) => (current === task.id ? null : task.id))}>
                        <RightPanelIcon name="chevron-down" size={14} />
                      </button>
                      {menuFor === task.id ? (
                        <span className="lu-rp-menu" role="menu" onKeyDown={(event) => event.key === "Escape" && setMenuFor(null)}>
                          <button
                            type="button"
                            role="menuitem"
                            onClick={() => {
                              setMenuFor(null);
                              run(deleteSymphonyWorkUnit({ input: { childThreadId: task.childThreadId } }));
                            }}
                          >
                            {texts.delete}
                          </button>
                        </span>
                      ) : null}
                    </span>
                  </div>
                </article>
              ))
            )}
          </section>
        );
      })}
      {events.length > 0 ? (
        <section className="lu-tasks-section" data-testid="tasks-activity">
          <header className="lu-tasks-section-header">
            <button type="button" className="lu-rp-text-button" aria-expanded={collapsed.activity !== true} onClick={() => setCollapsed((state) => ({ ...state, activity: state.activity !== true }))}>
              {texts.recentActivity} <span className="lu-tasks-count">{events.length}</span>
            </button>
          </header>
          {collapsed.activity === true ? null : (
            <ul className="lu-tasks-activity">
              {events.slice(0, 6).map((event) => (
                <li key={event.eventId}>
                  <span>{texts.events[event.eventType] ?? humanizeWord(event.eventType)}</span>
                  <time>{new Date(event.createdAt).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" })}</time>
                </li>
              ))}
            </ul>
          )}
        </section>
      ) : null}
      {creating !== null ? (
        <CreateTaskDialog
          texts={texts}
          initialStatus={creating}
          onCancel={() => setCreating(null)}
          onCreate={async (draft) => {
            await createSymphonyFollowUpTaskForThread({ input: { workspaceId: props.workspaceId, threadId, ...draft, blockedByCurrent: false } });
            setCreating(null);
            await reload();
          }}
        />
      ) : null}
    </div>
  );
}
