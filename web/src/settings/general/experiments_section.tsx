// The "experiments" page as a settings section. Each change is saved at
// once through the panel's flush, which also drops an edit of another page
// still waiting in the auto-save, so that a late timer cannot save a record
// without this change. Errors become toasts.
import { useAppShellStore } from "../../shell/app_store";
import { toast } from "../../shell/modal/toast_store";
import { appSettingsSaveQueue } from "../frame/app_settings_saving";
import type { SettingsSectionProps } from "../frame/section_registry";
import { ExperimentsPage, isWindowsUserAgent } from "./experiments_page";

export default function ExperimentsSection({ text, appSettings, onFlushAppSettingsAutoSave }: SettingsSectionProps) {
  const settingsBusy = useAppShellStore((state) => state.settingsBusy);
  return (
    <ExperimentsPage
      text={text}
      appSettings={appSettings}
      isWindowsPlatform={typeof navigator !== "undefined" && isWindowsUserAgent(navigator.userAgent)}
      settingsBusy={settingsBusy}
      onAppSettingsChange={appSettingsSaveQueue.change}
      onPersistAppSettings={onFlushAppSettingsAutoSave}
      onError={(stackKey, message) => toast({ variant: "destructive", title: message, stackKey })}
    />
  );
}
