// The "experiments" page: each change is saved at once, without the
// auto-save's delay. The Explorer switch keeps the record as it was when
// its save fails, and says so.
import type { AppSettings } from "../../api/settings/app_settings";
import type { SettingsPageText } from "../settings_text";
import { useLatestRecord } from "./latest_record";
import { ControlRow, SettingsGroup, SwitchRow } from "./setting_rows";

export interface ExperimentsPageProps {
  text: SettingsPageText;
  appSettings: AppSettings;
  isWindowsPlatform: boolean;
  settingsBusy: boolean;
  onAppSettingsChange: (next: AppSettings) => void;
  onPersistAppSettings: (next: AppSettings) => Promise<AppSettings>;
  onError: (stackKey: string, message: string) => void;
}

export function isWindowsUserAgent(userAgent: string): boolean {
  return /windows/i.test(userAgent);
}

export function ExperimentsPage(props: ExperimentsPageProps) {
  const { text, appSettings, settingsBusy } = props;
  const latest = useLatestRecord(appSettings);
  const save = (patch: Record<string, unknown>) => {
    const next = { ...latest.current, ...patch } as AppSettings;
    latest.current = next;
    props.onAppSettingsChange(next);
    void props.onPersistAppSettings(next).catch(() => undefined);
  };
  const saveExplorerMenu = (enabled: boolean) => {
    const before = latest.current;
    const next = { ...before, windowsExplorerContextMenuEnabled: enabled } as AppSettings;
    latest.current = next;
    props.onAppSettingsChange(next);
    props.onPersistAppSettings(next).then(
      (saved) => props.onAppSettingsChange(saved),
      (error: unknown) => {
        latest.current = before;
        props.onAppSettingsChange(before);
        props.onError("windows-explorer-context-menu", text.windowsExplorerContextMenuSaveFailed(error instanceof Error ? error.message : String(error)));
      },
    );
  };
  const windowsOnly = !props.isWindowsPlatform;
  return (
    <div className="lu-settings-page-stack" data-testid="settings-experiments-page">
      <SettingsGroup title={text.recoveryTitle}>
        <ControlRow label={text.terminalRuntimeMode} hint={text.terminalRuntimeModeHint}>
          {(id) => (
            <select
              id={id}
              className="lu-settings-select"
              data-testid="settings-terminal-runtime-mode"
              disabled={settingsBusy}
              value={typeof appSettings.terminalRuntimeMode === "string" ? appSettings.terminalRuntimeMode : "auto"}
              onChange={(event) => save({ terminalRuntimeMode: event.target.value })}
            >
              <option value="auto">{text.terminalRuntimeModeAuto}</option>
              <option value="attached">{text.terminalRuntimeModeAttached}</option>
              <option value="detached">{text.terminalRuntimeModeDetached}</option>
            </select>
          )}
        </ControlRow>
        <SwitchRow
          label={text.rememberDetachedWindowDesktopOnWindows}
          hint={text.rememberDetachedWindowDesktopOnWindowsHint}
          checked={appSettings.rememberDetachedWindowDesktopOnWindows === true}
          disabled={settingsBusy || windowsOnly}
          testId="settings-remember-detached-desktop"
          onChange={(checked) => save({ rememberDetachedWindowDesktopOnWindows: checked })}
        />
        <SwitchRow label={text.wrapTabs} hint={text.wrapTabsHint} checked={appSettings.wrapTabs === true} disabled={settingsBusy} testId="settings-wrap-tabs" onChange={(checked) => save({ wrapTabs: checked })} />
        <SwitchRow
          label={text.autoInterruptStalledTurns}
          hint={text.autoInterruptStalledTurnsHint}
          checked={appSettings.autoInterruptStalledTurnsEnabled === true}
          disabled={settingsBusy}
          testId="settings-auto-interrupt"
          onChange={(checked) => save({ autoInterruptStalledTurnsEnabled: checked })}
        />
        <SwitchRow
          label={text.preventSystemSleepWhileThreadsRunning}
          hint={text.preventSystemSleepWhileThreadsRunningHint}
          note={windowsOnly ? text.preventSystemSleepWhileThreadsRunningWindowsOnly : undefined}
          checked={appSettings.preventSystemSleepWhileThreadsRunning === true}
          disabled={settingsBusy || windowsOnly}
          testId="settings-prevent-sleep"
          onChange={(checked) => save({ preventSystemSleepWhileThreadsRunning: checked })}
        />
        <SwitchRow
          label={text.windowsExplorerContextMenu}
          hint={text.windowsExplorerContextMenuHint}
          note={windowsOnly ? text.windowsExplorerContextMenuWindowsOnly : undefined}
          checked={appSettings.windowsExplorerContextMenuEnabled === true}
          disabled={settingsBusy || windowsOnly}
          testId="settings-explorer-menu"
          onChange={saveExplorerMenu}
        />
      </SettingsGroup>
    </div>
  );
}
