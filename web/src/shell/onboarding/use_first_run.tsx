// The first-run decision of the main window (once per page load, after the
// splash, with settings and workspaces known): onboarding for a new user,
// silent version stamps for an existing one, then the first-project prompt.
import { useEffect, useRef } from "react";
import { appLog } from "../../api/app_log";
import { CURRENT_FIRST_PROJECT_PROMPT_VERSION, CURRENT_ONBOARDING_VERSION, normalizeOnboardingVersion, shouldPromptForFirstProject, shouldShowFirstRunOnboarding } from "../../api/settings/onboarding";
import type { AppSettings } from "../../api/settings/app_settings";
import { updateAppSettings } from "../../api/settings_api";
import { useAppShellStore } from "../app_store";
import { OnboardingDialog } from "./onboarding_dialog";

/** Merges a patch into the latest settings, persists it and adopts the stored record; a failure restores the previous one. */
export async function persistOnboardingSettings(patch: Partial<AppSettings>): Promise<void> {
  const previous = useAppShellStore.getState().settings;
  const next = { ...previous, ...patch } as AppSettings;
  useAppShellStore.getState().set({ settings: next });
  try {
    useAppShellStore.getState().set({ settings: await updateAppSettings(next) });
  } catch (error) {
    useAppShellStore.getState().set({ settings: previous });
    void updateAppSettings(previous).catch(() => undefined);
    throw error;
  }
}

function workspaceCount(): number {
  return useAppShellStore.getState().workspaces.filter((workspace) => !workspace.internal).length;
}

/** Closing the first-project prompt stamps it as shown. */
export function onFirstProjectPromptClosed(): void {
  const settings = useAppShellStore.getState().settings;
  if (normalizeOnboardingVersion(settings.firstProjectPromptVersion) >= CURRENT_FIRST_PROJECT_PROMPT_VERSION) return;
  void persistOnboardingSettings({
    firstProjectPromptVersion: CURRENT_FIRST_PROJECT_PROMPT_VERSION,
    onboardingVersion: Math.max(normalizeOnboardingVersion(settings.onboardingVersion), CURRENT_ONBOARDING_VERSION),
  }).catch((error: unknown) => appLog("warn", "onboarding", "failed to stamp the first-project prompt", error));
}

export function FirstRunOnboarding() {
  const ready = useAppShellStore((state) => state.windowContextReady && state.windowContext.kind === "main" && state.screen !== "splash" && state.settingsHydrated && state.workspacesHydrated);
  const open = useAppShellStore((state) => state.onboardingOpen);
  const settings = useAppShellStore((state) => state.settings);
  const count = useAppShellStore((state) => state.workspaces.filter((workspace) => !workspace.internal).length);
  const decided = useRef(false);

  useEffect(() => {
    if (!ready || decided.current) return;
    decided.current = true;
    const shell = useAppShellStore.getState();
    const current = shell.settings;
    const n = workspaceCount();
    if (shouldShowFirstRunOnboarding(current.onboardingVersion, n)) {
      shell.set({ onboardingOpen: true });
    } else if (normalizeOnboardingVersion(current.onboardingVersion) < CURRENT_ONBOARDING_VERSION && n > 0) {
      void persistOnboardingSettings({ onboardingVersion: CURRENT_ONBOARDING_VERSION, firstProjectPromptVersion: CURRENT_FIRST_PROJECT_PROMPT_VERSION }).catch(() => undefined);
    } else if (shouldPromptForFirstProject(current.onboardingVersion, current.firstProjectPromptVersion, n)) {
      shell.set({ addProjectRequest: { firstProject: true } });
    }
  }, [ready]);

  const finish = async () => {
    await persistOnboardingSettings({ onboardingVersion: CURRENT_ONBOARDING_VERSION });
    const shell = useAppShellStore.getState();
    shell.set({ onboardingOpen: false });
    if (workspaceCount() === 0) {
      shell.goHome("start");
      shell.set({ addProjectRequest: { firstProject: true } });
    }
  };
  return <OnboardingDialog open={open} appSettings={settings} workspaceCount={count} onPersistAppSettings={persistOnboardingSettings} onComplete={finish} onSkip={finish} />;
}
