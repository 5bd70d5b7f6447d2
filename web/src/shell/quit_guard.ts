// The main window's quit guard: quitting while a chat tab is still sending
// or streaming first asks the user, naming the busy tab.
import { create } from "zustand";
import { appLog } from "../api/app_log";
import { listenAppControlEvents } from "../api/events";
import { asRecord, asTextOrNull } from "../api/normalize";
import { quitApp } from "../api/shell_api";
import { closeCurrentWindow, hideCurrentWindow, isTrayIconShown, minimizeCurrentWindow } from "../api/window_api";
import { useAppShellStore } from "./app_store";
import { toast } from "./modal/toast_store";
import { activateTab, currentOrderedTabs } from "./tabs/chat_tabs_store";
import type { ChatTab } from "./tabs/tab_model";

/** The longest tab label the quit dialog shows before cutting it. */
export const QUIT_LABEL_MAX_CHARS = 48;

export interface QuitRequest {
  tabId: string | null;
  label: string | null;
}

interface QuitGuardState {
  request: QuitRequest | null;
  confirmed: boolean;
}

export const useQuitGuardStore = create<QuitGuardState>(() => ({ request: null, confirmed: false }));

export function hasActiveWork(tab: Pick<ChatTab, "sessionPhase">): boolean {
  return tab.sessionPhase === "sending" || tab.sessionPhase === "streaming";
}

export function cutQuitLabel(label: string): string {
  const characters = Array.from(label);
  return characters.length > QUIT_LABEL_MAX_CHARS ? `${characters.slice(0, QUIT_LABEL_MAX_CHARS).join("")}...` : label;
}

/**
 * Opens the quit dialog for the given tab when it is busy, else for the first
 * busy tab (or the given one, or none); the tab shown is activated.
 */
export function raiseQuitRequest(tabId: string | null): void {
  const tabs = currentOrderedTabs();
  const given = tabId === null ? undefined : tabs.find((tab) => tab.id === tabId);
  const picked = (given && hasActiveWork(given) ? given : tabs.find(hasActiveWork)) ?? given;
  if (picked) activateTab(picked.id);
  useQuitGuardStore.setState({
    request: { tabId: picked?.id ?? null, label: picked ? cutQuitLabel(picked.label) : null },
  });
}

export function dismissQuitRequest(): void {
  useQuitGuardStore.setState({ request: null });
}

/** "Quit App": marks the quit as confirmed and quits; a failure clears the mark and says so. */
export async function confirmQuit(failedTitle: string): Promise<void> {
  useQuitGuardStore.setState({ confirmed: true, request: null });
  try {
    await quitApp();
  } catch (error) {
    useQuitGuardStore.setState({ confirmed: false });
    toast({ variant: "destructive", title: failedTitle, description: error instanceof Error ? error.message : String(error) });
  }
}

/** The warning logged when a window operation fails. */
export function logWindowFailure(operation: string) {
  return (error: unknown) => appLog("warn", "window-controls", `failed to ${operation} window`, error);
}

/**
 * Closing to the tray: hidden only while the tray icon is there to bring the
 * window back, minimised otherwise (a hidden window with no tray could never
 * be shown again).
 */
async function putMainWindowAway(): Promise<void> {
  if (await isTrayIconShown()) await hideCurrentWindow().catch(logWindowFailure("hide"));
  else await minimizeCurrentWindow().catch(logWindowFailure("minimize"));
}

/**
 * The window's close button. A detached window (or one not yet ready)
 * closes; the main window goes to the tray unless told otherwise, and
 * otherwise asks first while a tab is busy.
 */
export function requestWindowClose(): void {
  const state = useAppShellStore.getState();
  if (state.windowContext.kind === "detachedTab" || !state.windowContextReady) {
    closeCurrentWindow().catch(logWindowFailure("close"));
    return;
  }
  if (state.settings.minimizeToTrayOnClose) {
    void putMainWindowAway();
    return;
  }
  if (currentOrderedTabs().some(hasActiveWork)) {
    raiseQuitRequest(null);
    return;
  }
  closeCurrentWindow().catch(logWindowFailure("close"));
}

/** The tray's quit while work runs arrives as an app-control event; it always asks. */
export function listenQuitRequests(): Promise<() => void> {
  return listenAppControlEvents((payload) => {
    const event = asRecord(payload);
    if (event.kind === "confirmQuitWithActiveWork") raiseQuitRequest(asTextOrNull(event.tabId));
  });
}
