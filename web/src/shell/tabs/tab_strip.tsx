// The tab strip of the main window: the Home tab, the chat tabs of this
// window with their activity marks, the new-thread and search buttons, and
// the tab context menu.
import { workspaceName, workspacePath } from "../../api/workspace_api";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useDismiss } from "../use_dismiss";
import { detachChatTab, syncRuntimeChatTabsState } from "../../api/command_table";
import { useI18n } from "../../i18n/use_i18n";
import { appLog } from "../../api/app_log";
import { isCommandKnownUnavailable, isCommandUnavailable, isDesktopRuntime } from "../../api/runtime";
import { openCurrentWebviewDevtools } from "../../api/shell_api";
import { useAppShellStore, visibleSurface } from "../app_store";
import { toast } from "../modal/toast_store";
import { handleStartThread, refreshWorkspaces } from "../workspaces/workspace_controller";
import { activateTab, closeAllTabs, closeOtherTabs, closeTabsByIds, closeTabsToTheRight, handleTabUpdate, moveTab, useChatTabsStore } from "./chat_tabs_store";
import { buildPersistedTabsState, normalizeTabColor, orderedTabs, type ChatTab } from "./tab_model";
import { TabColorPicker } from "./tab_color_picker";
import { UpdateButton } from "../updates/use_app_updater";
import { firstRowTabCapacity, newThreadButtonPlace, type NewThreadButtonPlace } from "./tab_strip_layout";
import { getTabStripText } from "./tab_texts";
import { useTabAttentionStore } from "../attention/use_tab_attention";

const refresh = async () => {
  await refreshWorkspaces();
};

function activityMark(tab: ChatTab, active: boolean): "spinner" | "warning" | null {
  const phase = tab.sessionPhase;
  if (phase === "sending" || phase === "streaming") return "spinner";
  if (active && (phase === "connecting" || phase === "restoring" || phase === "resuming" || phase === "switching")) return "spinner";
  return phase === "error" ? "warning" : null;
}

/** Dark text on a colour whose contrast against black is at least its contrast against white. */
export function tabForeground(color: string): string {
  const channel = (index: number) => {
    const value = parseInt(color.slice(1 + index * 2, 3 + index * 2), 16) / 255;
    return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  };
  const luminance = 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
  return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? "#0d0c0a" : "#fffefc";
}

/** A pointer has to travel 6 px before a press on a tab becomes a drag. */
export function isTabDragStart(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= 6;
}

const DETACH_COMMANDS = ["sync_runtime_chat_tabs_state", "detach_chat_tab"];

/** Detached windows need the program's tab-state and window commands; a build without them offers no detaching. */
export function detachedWindowsAvailable(): boolean {
  return !DETACH_COMMANDS.some(isCommandKnownUnavailable);
}

async function detachTab(tab: ChatTab, failedText: string): Promise<void> {
  try {
    const { tabs, order } = useChatTabsStore.getState();
    await syncRuntimeChatTabsState({ nextState: buildPersistedTabsState(orderedTabs(tabs, order), useAppShellStore.getState().activeTabId, Date.now()) });
    await detachChatTab({ tabId: tab.id, title: `${tab.label} @ ${workspaceName(tab.workspace)}` });
  } catch (error) {
    if (isCommandUnavailable(error)) return;
    console.error("[zazava detach-tab]", error);
    toast({ variant: "destructive", title: failedText, description: error instanceof Error ? error.message : String(error) });
  }
}

export function TabStrip() {
  const { locale } = useI18n();
  const texts = getTabStripText(locale);
  const tabs = useChatTabsStore((state) => state.tabs);
  const order = useChatTabsStore((state) => state.order);
  const activeTabId = useAppShellStore((state) => state.activeTabId);
  const surface = useAppShellStore(visibleSurface);
  const selectedWorkspaceId = useAppShellStore((state) => state.selectedWorkspaceId);
  const windowId = useAppShellStore((state) => state.windowContext.id);
  const attention = useTabAttentionStore((state) => state.records);
  const [menu, setMenu] = useState<{ tabId: string; x: number; y: number } | null>(null);
  const [searchOpen, setSearchOpen] = useState(false);
  const [colorTabId, setColorTabId] = useState<string | null>(null);
  const wrapTabs = useAppShellStore((state) => state.settings.wrapTabs === true);
  const [buttonPlace, setButtonPlace] = useState<NewThreadButtonPlace>("strip");
  const [stripWidth, setStripWidth] = useState(0);
  const newThreadRef = useRef<HTMLButtonElement>(null);
  const actionsRef = useRef<HTMLDivElement>(null);
  const [filter, setFilter] = useState("");
  const hosted = orderedTabs(tabs, order).filter((tab) => tab.hostWindowId === windowId);
  const homeSelected = surface !== "chat";
  const rowRef = useRef<HTMLDivElement>(null);
  const drag = useRef<{ tabId: string; x: number; y: number; active: boolean } | null>(null);
  const [draggingId, setDraggingId] = useState<string | null>(null);
  useEffect(() => {
    const onMove = (event: PointerEvent) => {
      const current = drag.current;
      if (!current || current.active || !isTabDragStart(event.clientX - current.x, event.clientY - current.y)) return;
      current.active = true;
      setDraggingId(current.tabId);
    };
    const onUp = (event: PointerEvent) => {
      const current = drag.current;
      drag.current = null;
      setDraggingId(null);
      if (!current?.active) return;
      const target = (document.elementFromPoint(event.clientX, event.clientY) as HTMLElement | null)?.closest<HTMLElement>("[data-tab-id]")?.dataset.tabId;
      if (target && target !== current.tabId) moveTab(current.tabId, target, hostedIdsRef.current);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, []);
  const hostedIdsRef = useRef<string[]>([]);
  hostedIdsRef.current = hosted.map((tab) => tab.id);

  const menuRef = useRef<HTMLDivElement>(null);
  useDismiss(menu !== null, () => setMenu(null), [menuRef]);

  // The strip scrolls sideways (the wheel's vertical movement too); the new-thread
  // button leaves the row for the action group when the tabs overflow.
  const hostedKey = hosted.map((tab) => `${tab.id}:${tab.label}`).join("|");
  useLayoutEffect(() => {
    const row = rowRef.current;
    if (!row) return undefined;
    const measure = () => {
      setStripWidth(row.clientWidth);
      const buttonWidth = newThreadRef.current?.offsetWidth ?? 0;
      const gap = actionsRef.current ? parseFloat(getComputedStyle(actionsRef.current).columnGap || "0") || 0 : 0;
      setButtonPlace((current) => newThreadButtonPlace({ current, wrapTabs, scrollWidth: row.scrollWidth, clientWidth: row.clientWidth, buttonWidth, gap }));
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(row);
    const onWheel = (event: WheelEvent) => {
      if (wrapTabs || row.scrollWidth <= row.clientWidth) return;
      const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
      if (delta === 0) return;
      event.preventDefault();
      row.scrollLeft += delta;
    };
    row.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      observer?.disconnect();
      row.removeEventListener("wheel", onWheel);
    };
  }, [wrapTabs, hostedKey]);
  useEffect(() => {
    if (colorTabId !== null && !tabs.some((tab) => tab.id === colorTabId)) setColorTabId(null);
  }, [colorTabId, tabs]);
  // The active tab is kept in view.
  useEffect(() => {
    if (!activeTabId) return;
    rowRef.current?.parentElement?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(activeTabId)}"]`)?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [activeTabId]);

  const entries = ["home", ...hosted.map((tab) => tab.id)];
  const onKeyDown = (event: KeyboardEvent) => {
    const current = homeSelected ? "home" : (activeTabId ?? "home");
    const index = entries.indexOf(current);
    let next: number | null = null;
    if (event.key === "ArrowLeft" || event.key === "ArrowUp") next = (index - 1 + entries.length) % entries.length;
    else if (event.key === "ArrowRight" || event.key === "ArrowDown") next = (index + 1) % entries.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = entries.length - 1;
    if (next === null) return;
    event.preventDefault();
    const target = entries[next] ?? "home";
    if (target === "home") useAppShellStore.getState().goHome("start");
    else activateTab(target);
  };

  const matches = hosted.filter((tab) => {
    const needle = filter.trim().toLowerCase();
    if (needle.length === 0) return true;
    return [tab.label, workspaceName(tab.workspace), workspacePath(tab.workspace)].some((value) => value.toLowerCase().includes(needle));
  });

  const menuTab = menu ? tabs.find((tab) => tab.id === menu.tabId) : undefined;
  const capacity = wrapTabs ? firstRowTabCapacity(stripWidth) : hosted.length;
  const firstRow = hosted.slice(0, capacity);
  const wrapped = hosted.slice(capacity);
  const newThreadButton = (
    <button type="button" ref={newThreadRef} className="lu-tab-action" data-testid="new-thread-button" disabled={selectedWorkspaceId === null} onClick={() => handleStartThread()}>
      + {texts.newThread}
    </button>
  );
  const renderTab = (tab: ChatTab) => {
          const active = !homeSelected && tab.id === activeTabId;
          const mark = activityMark(tab, active);
          const color = normalizeTabColor(tab.tabColor);
          return (
            <div
              key={tab.id}
              role="tab"
              tabIndex={0}
              aria-selected={active}
              className={`lu-tab${active ? " lu-tab--active" : ""}${draggingId === tab.id ? " lu-tab--dragging" : ""}`}
              onPointerDown={(event) => {
                if (event.button !== 0 || tab.windowMode === "detached" || tab.worktreeProvisioning !== null) return;
                drag.current = { tabId: tab.id, x: event.clientX, y: event.clientY, active: false };
              }}
              data-testid="chat-tab"
              data-tab-id={tab.id}
              data-phase={tab.sessionPhase ?? ""}
              style={color ? { background: color, color: tabForeground(color) } : undefined}
              title={tab.label}
              onClick={() => {
                if (draggingId === null) activateTab(tab.id);
              }}
              onContextMenu={(event) => {
                event.preventDefault();
                setMenu({ tabId: tab.id, x: event.clientX, y: event.clientY });
              }}
            >
              {mark === "spinner" ? <span className="lu-spinner lu-spinner--small" aria-hidden="true" /> : mark === "warning" ? <span aria-hidden="true">⚠</span> : null}
              <span className="lu-tab-label">{tab.label}</span>
              {attention[tab.id] ? (
                <span
                  className={`lu-tab-badge lu-tab-badge--${attention[tab.id]?.kind}`}
                  data-testid="tab-attention"
                  title={attention[tab.id]?.kind === "error" ? texts.unreadError : texts.unreadCompletion}
                >
                  {attention[tab.id]?.kind === "error" ? "⚠" : "✓"}
                  {(attention[tab.id]?.count ?? 0) > 1 ? attention[tab.id]?.count : null}
                </span>
              ) : null}
              <button
                type="button"
                className="lu-tab-close"
                aria-label={texts.closeTab}
                onClick={(event) => {
                  event.stopPropagation();
                  closeTabsByIds([tab.id], refresh);
                }}
              >
                ×
              </button>
            </div>
          );
  };
  return (
    <div className="lu-tab-strip" data-testid="tab-strip">
      <div className="lu-tab-row" role="tablist" ref={rowRef} onKeyDown={onKeyDown}>
        <button type="button" role="tab" aria-selected={homeSelected} className="lu-tab lu-tab--home" data-testid="tab-home" onClick={() => useAppShellStore.getState().goHome("start")}>
          {texts.home}
        </button>
        {firstRow.map((tab) => renderTab(tab))}
        {buttonPlace === "strip" && !wrapTabs ? newThreadButton : null}
      </div>
      {wrapTabs && wrapped.length > 0 ? (
        <div className="lu-tab-wrap-area" data-testid="tab-wrap-area">
          {wrapped.map((tab) => renderTab(tab))}
        </div>
      ) : null}
      <div className="lu-tab-actions" ref={actionsRef}>
        {buttonPlace === "actions" || wrapTabs ? newThreadButton : null}
        <button type="button" className="lu-tab-action" aria-label={texts.searchTabs} onClick={() => setSearchOpen((value) => !value)}>
          ⌕
        </button>
        {isDesktopRuntime() ? (
          <button
            type="button"
            className="lu-tab-action"
            aria-label={texts.openTools}
            title={texts.openTools}
            onClick={() => void openCurrentWebviewDevtools().catch((error: unknown) => appLog("error", "zazava devtools", "failed to open webview devtools", error))}
          >
            ⚙
          </button>
        ) : null}
        <UpdateButton locale={locale} />
      </div>
      {searchOpen ? (
        <div className="lu-tab-search" role="dialog" aria-label={texts.searchTabs} onKeyDown={(event) => event.key === "Escape" && setSearchOpen(false)}>
          <input autoFocus value={filter} placeholder={texts.searchTabs} onChange={(event) => setFilter(event.target.value)} />
          <div className="lu-tab-search-header">
            {texts.openTabs} {hosted.length + 1}
          </div>
          {filter.trim().length === 0 || texts.home.toLowerCase().includes(filter.trim().toLowerCase()) ? (
            <button type="button" onClick={() => (useAppShellStore.getState().goHome("start"), setSearchOpen(false))}>
              {texts.home} · {texts.startNewTask}
            </button>
          ) : null}
          {matches.map((tab) => (
            <button key={tab.id} type="button" onClick={() => (activateTab(tab.id), setSearchOpen(false))}>
              {tab.label} · {workspaceName(tab.workspace)}
            </button>
          ))}
          {matches.length === 0 && filter.trim().length > 0 ? <div>{texts.noMatchingTabs}</div> : null}
        </div>
      ) : null}
      {menu && menuTab ? (
        <div ref={menuRef} className="lu-context-menu" role="menu" style={{ left: menu.x, top: menu.y }} onPointerDown={(event) => event.stopPropagation()}>
          <button type="button" role="menuitem" onClick={() => (closeTabsByIds([menuTab.id], refresh), setMenu(null))}>
            {texts.closeTab}
          </button>
          <button type="button" role="menuitem" onClick={() => (closeOtherTabs(menuTab.id, refresh), setMenu(null))}>
            {texts.closeOtherTabs}
          </button>
          <button type="button" role="menuitem" onClick={() => (closeTabsToTheRight(menuTab.id, refresh), setMenu(null))}>
            {texts.closeTabsToRight}
          </button>
          <button type="button" role="menuitem" onClick={() => (closeAllTabs(refresh), setMenu(null))}>
            {texts.closeAllTabs}
          </button>
          <button type="button" role="menuitem" onClick={() => (setColorTabId(menuTab.id), setMenu(null))}>
            {texts.changeTabColor}
          </button>
          {normalizeTabColor(menuTab.tabColor) ? (
            <button type="button" role="menuitem" onClick={() => (handleTabUpdate(menuTab.id, { tabColor: null }), setMenu(null))}>
              {texts.reset}
            </button>
          ) : null}
          {detachedWindowsAvailable() ? (
            <button
              type="button"
              role="menuitem"
              disabled={menuTab.windowMode === "detached" || menuTab.worktreeProvisioning !== null}
              onClick={() => (void detachTab(menuTab, texts.detachFailed), setMenu(null))}
            >
              {texts.detachToNewWindow}
            </button>
          ) : null}
        </div>
      ) : null}
      {colorTabId !== null ? (
        <TabColorPicker
          anchor={rowRef.current?.parentElement?.querySelector<HTMLElement>(`[data-tab-id="${CSS.escape(colorTabId)}"]`) ?? null}
          texts={texts}
          onPick={(color) => {
            handleTabUpdate(colorTabId, { tabColor: normalizeTabColor(color) });
            setColorTabId(null);
          }}
          onClose={() => setColorTabId(null)}
        />
      ) : null}
    </div>
  );
}
