// The "experiments" page as a settings section: saves go through the
// application's save queue at once, errors become toasts.
import { useAppShellStore } from "../../shell/app_store";
import { toast } from "../../shell/modal/toast_store";
import { appSettingsSaveQueue } from "../frame/app_settings_saving";
import type { SettingsSectionProps } from "../frame/section_registry";
import { ExperimentsPage, isWindowsUserAgent } from "./experiments_page";

export default function ExperimentsSection({ text, appSettings }: SettingsSectionProps) {
  const settingsBusy = useAppShellStore((state) => state.settingsBusy);
  return (
    <ExperimentsPage
      text={text}
      appSettings={appSettings}
      isWindowsPlatform={typeof navigator !== "undefined" && isWindowsUserAgent(navigator.userAgent)}
      settingsBusy={settingsBusy}
      onAppSettingsChange={appSettingsSaveQueue.change}
      onPersistAppSettings={appSettingsSaveQueue.persist}
      onError={(stackKey, message) => toast({ variant: "destructive", title: message, stackKey })}
    />
  );
}
