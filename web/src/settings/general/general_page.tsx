// The "general" settings page: application and runtime, default route and
// access, browser runtime, recovery, and notification sounds and tab alerts.
// Each control edits the page's latest copy of the record and hands it to
// the panel's auto-save; typed fields and the volume slider wait a little
// longer and save at once when the user lets go of them.
import { useEffect, useState } from "react";
import type { AppSettings } from "../../api/settings/app_settings";
import { BUILTIN_DEFAULT_PROFILE } from "../../api/profiles";
import { NOTIFICATION_SOUND_IDS, formatNotificationSoundLabel, normalizeNotificationSoundId } from "../../shell/attention/notification_sounds";
import type { ProviderStore } from "../provider_store";
import { displayRouteProviderLabel } from "../route_resolution";
import type { SettingsPageText } from "../settings_text";
import { codexBinValue, parseDebuggingPort, sliderVolume } from "./general_fields";
import { useAutoSavedRecord } from "./latest_record";
import { ControlRow, SettingsGroup, SwitchRow } from "./setting_rows";

export const TYPED_FIELD_SAVE_DELAY_MS = 650;
export const VOLUME_SAVE_DELAY_MS = 180;

export interface GeneralPageProps {
  text: SettingsPageText;
  locale: string;
  appSettings: AppSettings;
  localProviderStore: ProviderStore;
  defaultCodexBinHint: string | null;
  launchOnStartupEnabled: boolean;
  launchOnStartupLoading: boolean;
  /** Absent when this build cannot change the start-up entry. */
  onSetLaunchOnStartupEnabled: ((enabled: boolean) => void) | null;
  aiReplySoundId: string;
  aiReplySoundVolume: number;
  onAppSettingsAutoSave: (next: AppSettings, delayMs?: number) => void;
  onFlushAppSettingsAutoSave: (next?: AppSettings) => Promise<AppSettings>;
  onPreviewAiReplySound: (id?: string, volume?: number) => void;
  onSetDefaultProvider: (providerId: string | null) => void;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function GeneralPage(props: GeneralPageProps) {
  const { text, appSettings } = props;
  const { latest, edit } = useAutoSavedRecord(appSettings, props.onAppSettingsAutoSave);
  const flush = () => void props.onFlushAppSettingsAutoSave(latest.current).catch(() => undefined);

  const storedPort = appSettings.browserRemoteDebuggingPort;
  const [portText, setPortText] = useState(typeof storedPort === "number" ? String(storedPort) : "");
  const [codexBinText, setCodexBinText] = useState(textOf(appSettings.codexBin));
  const [volume, setVolume] = useState(Math.round(props.aiReplySoundVolume * 100));
  useEffect(() => setVolume(Math.round(props.aiReplySoundVolume * 100)), [props.aiReplySoundVolume]);

  const defaultLabel = displayRouteProviderLabel({ providerId: BUILTIN_DEFAULT_PROFILE.id, label: BUILTIN_DEFAULT_PROFILE.label, locale: props.locale });
  const fullAccess = appSettings.defaultThreadAccessMode === "full-access";
  const soundsOn = appSettings.notificationSoundsEnabled !== false;

  return (
    <div className="lu-settings-page-stack" data-testid="settings-general-page">
      <SettingsGroup title={text.generalGroupApplication} badge={text.settingsAutoSave}>
        <ControlRow label="Codex Bin">
          {(id) => (
            <input
              id={id}
              className="lu-settings-input"
              data-testid="settings-codex-bin"
              value={codexBinText}
              placeholder={props.defaultCodexBinHint ?? text.diagnosticsDefaultCodexBin}
              spellCheck={false}
              onChange={(event) => {
                setCodexBinText(event.target.value);
                edit({ codexBin: codexBinValue(event.target.value) }, TYPED_FIELD_SAVE_DELAY_MS);
              }}
              onBlur={flush}
            />
          )}
        </ControlRow>
        {props.onSetLaunchOnStartupEnabled ? (
          <SwitchRow
            label={text.launchOnStartup}
            hint={text.launchOnStartupHint}
            checked={props.launchOnStartupEnabled}
            disabled={props.launchOnStartupLoading}
            testId="settings-launch-on-startup"
            onChange={(enabled) => props.onSetLaunchOnStartupEnabled?.(enabled)}
          />
        ) : null}
        <SwitchRow
          label={text.minimizeToTrayOnClose}
          hint={text.minimizeToTrayOnCloseHint}
          checked={appSettings.minimizeToTrayOnClose !== false}
          testId="settings-minimize-to-tray"
          onChange={(checked) => edit({ minimizeToTrayOnClose: checked })}
        />
        <ControlRow label={text.interfaceLanguage}>
          {(id) => (
            <select id={id} className="lu-settings-select" data-testid="settings-general-language" value={appSettings.appLanguage} onChange={(event) => edit({ appLanguage: event.target.value })}>
              <option value="system">{text.followSystem}</option>
              <option value="zh-CN">{text.languageSimplifiedChinese}</option>
              <option value="en-US">{text.languageEnglish}</option>
            </select>
          )}
        </ControlRow>
      </SettingsGroup>

      <SettingsGroup title={text.generalGroupDefaults}>
        <ControlRow label={text.defaultProvider}>
          {(id) => (
            <select
              id={id}
              className="lu-settings-select"
              data-testid="settings-default-provider"
              value={props.localProviderStore.activeId ?? ""}
              onChange={(event) => props.onSetDefaultProvider(event.target.value === "" ? null : event.target.value)}
            >
              <option value="">{defaultLabel}</option>
              {props.localProviderStore.providers.map((provider) => (
                <option key={provider.id} value={provider.id}>
                  {displayRouteProviderLabel({ providerId: provider.id, label: provider.name, locale: props.locale })}
                </option>
              ))}
            </select>
          )}
        </ControlRow>
        <SwitchRow
          label={text.defaultFullAccessThread}
          hint={text.defaultFullAccessThreadHint}
          checked={fullAccess}
          testId="settings-default-full-access"
          onChange={(checked) => edit({ defaultThreadAccessMode: checked ? "full-access" : "default" })}
        />
      </SettingsGroup>

      <SettingsGroup title={text.generalGroupBrowser}>
        <SwitchRow
          label={text.browserExtensionsTitle}
          hint={text.browserExtensionsHint}
          checked={appSettings.browserExtensionsEnabled !== false}
          testId="settings-browser-extensions"
          onChange={(checked) => edit({ browserExtensionsEnabled: checked })}
        />
        <ControlRow label={text.browserRemoteDebuggingPortTitle} hint={text.browserRemoteDebuggingPortHint}>
          {(id) => (
            <input
              id={id}
              className="lu-settings-input lu-settings-input--narrow"
              data-testid="settings-debugging-port"
              inputMode="numeric"
              placeholder="9222"
              value={portText}
              onChange={(event) => {
                setPortText(event.target.value);
                edit({ browserRemoteDebuggingPort: parseDebuggingPort(event.target.value) }, TYPED_FIELD_SAVE_DELAY_MS);
              }}
              onBlur={() => {
                const port = latest.current.browserRemoteDebuggingPort;
                setPortText(typeof port === "number" ? String(port) : "");
                flush();
              }}
            />
          )}
        </ControlRow>
      </SettingsGroup>

      <SettingsGroup title={text.generalGroupRecovery}>
        <SwitchRow
          label={text.rememberOpenTabs}
          hint={text.rememberOpenTabsHint}
          checked={appSettings.rememberOpenTabs === true}
          testId="settings-remember-open-tabs"
          onChange={(checked) => edit({ rememberOpenTabs: checked })}
        />
        <SwitchRow
          label={text.restoreUnsentInputOnFailure}
          hint={text.restoreUnsentInputOnFailureHint}
          checked={appSettings.restoreUnsentInputOnSendFailure !== false}
          testId="settings-restore-unsent-input"
          onChange={(checked) => edit({ restoreUnsentInputOnSendFailure: checked })}
        />
      </SettingsGroup>

      <SettingsGroup title={text.generalGroupNotifications}>
        <div className="lu-settings-box" data-testid="settings-ai-reply-sound">
          <h4 className="lu-settings-box-title">{text.aiReplySoundTitle}</h4>
          <p className="lu-settings-field-hint">{text.aiReplySoundPreviewHint}</p>
          <SwitchRow label={text.enableNotificationSound} checked={soundsOn} testId="settings-notification-sound" onChange={(checked) => edit({ notificationSoundsEnabled: checked })} />
          <ControlRow label={text.sound}>
            {(id) => (
              <select
                id={id}
                className="lu-settings-select"
                data-testid="settings-sound"
                value={props.aiReplySoundId}
                onChange={(event) => {
                  const soundId = normalizeNotificationSoundId(event.target.value);
                  edit({ notificationSoundAiReplyId: soundId });
                  props.onPreviewAiReplySound(soundId, props.aiReplySoundVolume);
                }}
              >
                {NOTIFICATION_SOUND_IDS.map((id) => (
                  <option key={id} value={id}>
                    {formatNotificationSoundLabel(id, props.locale)}
                  </option>
                ))}
              </select>
            )}
          </ControlRow>
          <ControlRow label={text.volume}>
            {(id) => (
              <div className="lu-settings-volume">
                <input
                  id={id}
                  type="range"
                  className="lu-settings-range"
                  data-testid="settings-volume"
                  min={0}
                  max={100}
                  step={1}
                  value={volume}
                  onChange={(event) => {
                    const position = Number(event.target.value);
                    setVolume(position);
                    edit({ notificationSoundAiReplyVolume: sliderVolume(position) }, VOLUME_SAVE_DELAY_MS);
                  }}
                  onMouseUp={flush}
                  onTouchEnd={flush}
                />
                <span className="lu-settings-volume-value">{volume}%</span>
                <button type="button" className="lu-settings-button" data-testid="settings-sound-preview" onClick={() => props.onPreviewAiReplySound(props.aiReplySoundId, volume / 100)}>
                  {text.preview}
                </button>
              </div>
            )}
          </ControlRow>
        </div>
        <div className="lu-settings-box" data-testid="settings-tab-attention">
          <h4 className="lu-settings-box-title">{text.tabAttentionTitle}</h4>
          <SwitchRow label={text.tabAttentionBadge} hint={text.tabAttentionBadgeHint} checked={appSettings.tabCompletionBadgeEnabled !== false} onChange={(checked) => edit({ tabCompletionBadgeEnabled: checked })} />
          <SwitchRow label={text.tabAttentionToast} hint={text.tabAttentionToastHint} checked={appSettings.tabCompletionToastEnabled !== false} onChange={(checked) => edit({ tabCompletionToastEnabled: checked })} />
          <SwitchRow
            label={text.tabAttentionSystemNotification}
            hint={text.tabAttentionSystemNotificationHint}
            checked={appSettings.tabCompletionSystemNotificationEnabled !== false}
            onChange={(checked) => edit({ tabCompletionSystemNotificationEnabled: checked })}
          />
        </div>
      </SettingsGroup>
    </div>
  );
}
