// The application's settings save queue, bound to the shell's store and
// the desktop calls.
import { updateAppSettings } from "../../api/settings_api";
import { useAppShellStore } from "../../shell/app_store";
import { refreshSettingsData } from "../../shell/workspaces/workspace_controller";
import { createSettingsSaveQueue } from "./settings_save_queue";

export const appSettingsSaveQueue = createSettingsSaveQueue({
  update: (record) => updateAppSettings(record),
  apply: (settings) => useAppShellStore.getState().set({ settings }),
  setBusy: (settingsBusy) => useAppShellStore.getState().set({ settingsBusy }),
  reload: refreshSettingsData,
  // A failed save's text is the diagnostics page's summary line.
  reportError: (doctorSummary) => useAppShellStore.getState().set({ doctorSummary }),
});
