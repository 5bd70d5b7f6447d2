// Writes one change of the settings record: shown at once, then persisted;
// the stored answer replaces it, and a failure restores the previous record.
// Writes run one after the other.
import { appLog } from "../api/app_log";
import { updateAppSettings } from "../api/settings_api";
import type { AppSettings } from "../api/settings/app_settings";
import { useAppShellStore } from "./app_store";

let queue: Promise<unknown> = Promise.resolve();

export function persistSettingsPatch(patch: Partial<AppSettings>, logMessage: string): Promise<void> {
  const run = async () => {
    const previous = useAppShellStore.getState().settings;
    const next = { ...previous, ...patch } as AppSettings;
    useAppShellStore.getState().set({ settings: next });
    try {
      const stored = await updateAppSettings(next);
      useAppShellStore.getState().set({ settings: stored });
    } catch (error) {
      useAppShellStore.getState().set({ settings: previous });
      appLog("error", "app-shell", logMessage, error);
    }
  };
  const result = queue.then(run, run);
  queue = result;
  return result;
}
