// The getting-started checklist as a settings section.
import { useAppShellStore } from "../app_store";
import type { SettingsSectionProps } from "../../settings/frame/section_registry";
import { useWorkspaceDataStore } from "../workspaces/workspace_controller";
import { GettingStartedPage } from "./getting_started_page";
import { persistOnboardingSettings } from "./use_first_run";

export default function GettingStartedSection({ locale, appSettings, onNavigate }: SettingsSectionProps) {
  const workspaceCount = useAppShellStore((state) => state.workspaces.filter((workspace) => !workspace.internal).length);
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const supplierStore = useWorkspaceDataStore((state) => state.supplierStore);
  const shell = useAppShellStore.getState();
  return (
    <GettingStartedPage
      locale={locale}
      appSettings={appSettings}
      workspaceCount={workspaceCount}
      providerStore={providerStore}
      supplierStore={supplierStore}
      onPersistAppSettings={persistOnboardingSettings}
      onNavigate={onNavigate}
      onOpenOnboarding={() => {
        shell.goHome("start");
        shell.set({ onboardingOpen: true });
      }}
      onOpenAddProject={() => {
        shell.goHome("start");
        shell.set({ addProjectRequest: { firstProject: false } });
      }}
    />
  );
}
