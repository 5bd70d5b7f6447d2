// The global front-end state the application shell holds for its window.
import { create } from "zustand";
import { createDefaultAppSettings, type AppSettings } from "../api/settings/app_settings";
import { BROWSER_PREVIEW_BOOT_INFO, DEFAULT_WINDOW_CONTEXT, type DesktopBootInfo, type WindowContext } from "../api/shell_api";
import type { WorkspaceEntry } from "../api/workspace_api";
import type { JsonRecord } from "../api/normalize";

export type Screen = "splash" | "home" | "chat" | "settings";
export type HomeView = "start" | "workspaces";

export interface AppShellState {
  bootInfo: DesktopBootInfo;
  windowContext: WindowContext;
  windowContextReady: boolean;
  windowLayout: JsonRecord;
  screen: Screen;
  homeView: HomeView;
  activeTabId: string | null;
  settings: AppSettings;
  settingsHydrated: boolean;
  systemLocale: string | null;
  workspaces: WorkspaceEntry[];
  workspacesHydrated: boolean;
  selectedWorkspaceId: string | null;
  railCollapsed: boolean;
  settingsPanelMounted: boolean;
  settingsFullScreen: boolean;
  loading: boolean;
  windowFocused: boolean;
  /** A settings section another screen asked the settings panel to show. */
  settingsSectionRequest: { section: string; revision: number } | null;
  /** The head of the configuration-import queue, handed to the settings panel. */
  configImportRequest: { request: JsonRecord; revision: number } | null;
  onboardingOpen: boolean;
  /** Asks the home view to open the add-project dialog (in first-project mode after onboarding). */
  addProjectRequest: { firstProject: boolean } | null;
  /** The last Codex check's one-line result, for the settings panel. */
  doctorSummary: string | null;
  settingsBusy: boolean;
}

export interface AppShellActions {
  set: (patch: Partial<AppShellState>) => void;
  openSettings: () => void;
  closeSettings: () => void;
  goHome: (view: HomeView) => void;
}

export function initialShellState(): AppShellState {
  return {
    bootInfo: { ...BROWSER_PREVIEW_BOOT_INFO },
    windowContext: { ...DEFAULT_WINDOW_CONTEXT },
    windowContextReady: false,
    windowLayout: { version: 1, windows: [] },
    screen: "splash",
    homeView: "start",
    activeTabId: null,
    settings: createDefaultAppSettings(),
    settingsHydrated: false,
    systemLocale: null,
    workspaces: [],
    workspacesHydrated: false,
    selectedWorkspaceId: null,
    railCollapsed: false,
    settingsPanelMounted: false,
    settingsFullScreen: false,
    loading: false,
    windowFocused: true,
    settingsSectionRequest: null,
    configImportRequest: null,
    onboardingOpen: false,
    addProjectRequest: null,
    doctorSummary: null,
    settingsBusy: false,
  };
}

export const useAppShellStore = create<AppShellState & AppShellActions>((set, get) => ({
  ...initialShellState(),
  set: (patch) => set(patch),
  openSettings: () => {
    if (get().screen === "splash") return;
    set({ screen: "settings", settingsPanelMounted: true });
  },
  closeSettings: () => set({ screen: get().activeTabId === null ? "home" : "chat" }),
  goHome: (view) => set({ screen: "home", homeView: view, activeTabId: null }),
}));

/** The surface beneath the settings panel when it is open. */
export function visibleSurface(state: Pick<AppShellState, "screen" | "activeTabId">): Screen {
  if (state.screen !== "settings") return state.screen;
  return state.activeTabId === null ? "home" : "chat";
}

export function railSelection(state: Pick<AppShellState, "screen" | "homeView">): "settings" | "chat" | "workspaces" | "home" {
  if (state.screen === "settings") return "settings";
  if (state.screen === "chat") return "chat";
  return state.homeView === "workspaces" ? "workspaces" : "home";
}
