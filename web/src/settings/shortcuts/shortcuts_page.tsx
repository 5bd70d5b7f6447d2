// The "shortcuts" page: the fixed application shortcuts, the composer's
// send mode and action layer, and the recordable queue hotkeys, each row
// flagged when its hotkey collides with another one.
import { useState, type ReactNode } from "react";
import type { AppSettings } from "../../api/settings/app_settings";
import { DEFAULT_QUEUE_EDIT_LATEST_HOTKEY, DEFAULT_QUEUE_SEND_FIRST_HOTKEY, normalizeHotkeyLabel } from "../../api/settings/hotkeys";
import { COMPOSER_ACTION_SHORTCUT_HOTKEYS, formatComposerActionShortcutBinding, formatComposerActionShortcutLeader } from "../../composer/composer_action_layer";
import { normalizeComposerSendBehavior } from "../../composer/composer_document";
import type { SettingsPageText } from "../settings_text";
import { useAutoSavedRecord } from "../general/latest_record";
import { ControlRow, SettingsGroup, SwitchRow } from "../general/setting_rows";
import { ShortcutRecorder } from "./shortcut_recorder";
import { APPLICATION_SHORTCUT_BINDINGS, conflictingHotkeys, formatApplicationShortcutBinding, type ApplicationShortcutId } from "./shortcut_table";

type RecordableField = "queueEditLatestHotkey" | "queueSendFirstHotkey";

const RECORDABLE_DEFAULTS: Record<RecordableField, string> = {
  queueEditLatestHotkey: DEFAULT_QUEUE_EDIT_LATEST_HOTKEY,
  queueSendFirstHotkey: DEFAULT_QUEUE_SEND_FIRST_HOTKEY,
};

const APPLICATION_ROW_TEXTS: Record<ApplicationShortcutId, (text: SettingsPageText) => [string, string]> = {
  nextTab: (text) => [text.shortcutsNextTab, text.shortcutsApplicationScope],
  previousTab: (text) => [text.shortcutsPreviousTab, text.shortcutsApplicationScope],
  closeCurrentTab: (text) => [text.shortcutsCloseCurrentTab, text.shortcutsCloseCurrentTabScope],
  newThread: (text) => [text.shortcutsNewThread, text.shortcutsNewThreadScope],
  openSettings: (text) => [text.shortcutsOpenSettings, text.shortcutsOpenSettingsScope],
  zoomIn: (text) => [text.shortcutsZoomIn, text.shortcutsZoomScope],
  zoomOut: (text) => [text.shortcutsZoomOut, text.shortcutsZoomScope],
  resetZoom: (text) => [text.shortcutsResetZoom, text.shortcutsZoomScope],
  selectTabByIndex: (text) => [text.shortcutsSelectTabByIndex, text.shortcutsApplicationScope],
  focusedTabNavigation: (text) => [text.shortcutsFocusedTabNavigation, text.shortcutsFocusedTabNavigationScope],
};

export interface ShortcutsPageProps {
  text: SettingsPageText;
  appSettings: AppSettings;
  primaryLabel: string;
  onAppSettingsAutoSave: (next: AppSettings, delayMs?: number) => void;
  onFlushAppSettingsAutoSave: (next?: AppSettings) => Promise<AppSettings>;
}

function ShortcutRow(props: { action: string; scope: string; conflict: string | null; binding: ReactNode; testId: string }) {
  return (
    <div className="lu-settings-row" data-testid={props.testId} data-conflict={props.conflict ? "true" : undefined}>
      <div className="lu-settings-row-text">
        <span className="lu-settings-field-label">{props.action}</span>
        <p className="lu-settings-field-hint">{props.scope}</p>
        {props.conflict ? <p className="lu-settings-field-error">{props.conflict}</p> : null}
      </div>
      <div className="lu-settings-row-control">{props.binding}</div>
    </div>
  );
}

export function ShortcutsPage({ text, appSettings, primaryLabel, onAppSettingsAutoSave, onFlushAppSettingsAutoSave }: ShortcutsPageProps) {
  const { latest, edit } = useAutoSavedRecord(appSettings, onAppSettingsAutoSave);
  const [recording, setRecording] = useState<RecordableField | null>(null);
  const editNow = (patch: Record<string, unknown>) => void onFlushAppSettingsAutoSave(edit(patch, 0)).catch(() => undefined);
  const hotkey = (field: RecordableField) => normalizeHotkeyLabel(appSettings[field], RECORDABLE_DEFAULTS[field]);
  // The shell lets the voice hotkey go before the application shortcuts, so it counts here too.
  const conflicts = conflictingHotkeys([hotkey("queueEditLatestHotkey"), hotkey("queueSendFirstHotkey"), normalizeHotkeyLabel(appSettings.voiceInputHotkey)]);
  const conflictOf = (labels: readonly string[]) => (labels.some((label) => conflicts.has(label)) ? text.shortcutsConflict : null);
  const sendBehavior = normalizeComposerSendBehavior(appSettings.composerSendBehavior);
  const sendHint = sendBehavior === "mod-enter" ? text.sendModeHintModifier : text.sendModeHintEnter;
  const plain = (binding: string) => <kbd className="lu-settings-kbd">{binding}</kbd>;

  const recordable = (field: RecordableField, action: string, scope: string, testId: string) => (
    <ShortcutRow
      testId={testId}
      action={action}
      scope={scope}
      conflict={conflictOf([hotkey(field)])}
      binding={
        <>
          <ShortcutRecorder
            label={hotkey(field)}
            fallback={RECORDABLE_DEFAULTS[field]}
            recording={recording === field}
            recordingText={text.shortcutsRecording}
            testId={`${testId}-recorder`}
            onStart={() => setRecording(field)}
            onCancel={() => setRecording(null)}
            onRecord={(label) => {
              setRecording(null);
              editNow({ [field]: label });
            }}
          />
          <button type="button" className="lu-settings-button lu-settings-button--ghost" data-testid={`${testId}-reset`} onClick={() => editNow({ [field]: RECORDABLE_DEFAULTS[field] })}>
            {text.shortcutsResetDefault}
          </button>
        </>
      }
    />
  );

  return (
    <div className="lu-settings-page-stack" data-testid="settings-shortcuts-page">
      <SettingsGroup title={text.shortcutsGroupApplication} badge={text.shortcutsReadonly}>
        {APPLICATION_SHORTCUT_BINDINGS.map((entry) => {
          const [action, scope] = APPLICATION_ROW_TEXTS[entry.id](text);
          const binding = entry.id === "focusedTabNavigation" ? text.shortcutsFocusedTabNavigationBinding : formatApplicationShortcutBinding(entry.binding, primaryLabel);
          return <ShortcutRow key={entry.id} testId={`shortcut-${entry.id}`} action={action} scope={scope} conflict={conflictOf(entry.hotkeys)} binding={plain(binding)} />;
        })}
      </SettingsGroup>

      <SettingsGroup title={text.shortcutsGroupComposer}>
        <ControlRow label={text.sendMode} hint={sendHint}>
          {(id) => (
            <select
              id={id}
              className="lu-settings-select"
              data-testid="shortcuts-send-mode"
              value={sendBehavior}
              onChange={(event) => edit({ composerSendBehavior: event.target.value })}
              onBlur={() => void onFlushAppSettingsAutoSave(latest.current).catch(() => undefined)}
            >
              <option value="enter">{text.enterToSend}</option>
              <option value="mod-enter">{text.modifierToSend}</option>
            </select>
          )}
        </ControlRow>
        <SwitchRow
          label={text.shortcutsComposerPhysicalLetterKeys}
          hint={text.shortcutsComposerPhysicalLetterKeysHint}
          checked={appSettings.composerActionShortcutPhysicalKeys === true}
          testId="shortcuts-physical-keys"
          onChange={(checked) => void onFlushAppSettingsAutoSave(edit({ composerActionShortcutPhysicalKeys: checked })).catch(() => undefined)}
        />
        <ShortcutRow
          testId="shortcut-composer-send"
          action={text.sendShortcut}
          scope={`${text.shortcutsComposerSendScope} · ${sendHint}`}
          conflict={null}
          binding={plain(sendBehavior === "mod-enter" ? text.modifierToSend : text.enterToSend)}
        />
        <ShortcutRow
          testId="shortcut-composer-action-layer"
          action={text.shortcutsComposerActionLayer}
          scope={text.shortcutsComposerActionLayerScope}
          conflict={conflictOf(COMPOSER_ACTION_SHORTCUT_HOTKEYS)}
          binding={plain(formatComposerActionShortcutLeader(primaryLabel))}
        />
        <ShortcutRow testId="shortcut-quick-phrases" action={text.shortcutsQuickPhrases} scope={text.shortcutsQuickPhrasesScope} conflict={null} binding={plain(formatComposerActionShortcutBinding("quickPhrases", primaryLabel))} />
        <ShortcutRow testId="shortcut-clipboard-history" action={text.shortcutsClipboardHistory} scope={text.shortcutsClipboardHistoryScope} conflict={null} binding={plain(formatComposerActionShortcutBinding("clipboard", primaryLabel))} />
      </SettingsGroup>

      <SettingsGroup title={text.shortcutsGroupQueue}>
        {recordable("queueEditLatestHotkey", text.shortcutsQueueEditLatest, text.shortcutsQueueEditLatestScope, "shortcut-queue-edit-latest")}
        {recordable("queueSendFirstHotkey", text.shortcutsQueueSendFirst, text.shortcutsQueueSendFirstScope, "shortcut-queue-send-first")}
        <ShortcutRow testId="shortcut-queue-send-indexed" action={text.shortcutsQueueSendIndexed} scope={text.shortcutsQueueSendIndexedScope} conflict={null} binding={plain(text.shortcutsQueueSendIndexedBinding)} />
      </SettingsGroup>
    </div>
  );
}
