// The "interfaceLanguage" page: three cards; a choice is saved at once so
// the language applies everywhere without waiting for the auto-save.
import type { AppLanguageSetting } from "../../i18n/locale";
import type { AppSettings } from "../../api/settings/app_settings";
import type { SettingsSectionProps } from "../frame/section_registry";
import type { SettingsPageText } from "../settings_text";

const CHOICES: Array<{ value: AppLanguageSetting; label: (text: SettingsPageText) => string; hint: (text: SettingsPageText) => string }> = [
  { value: "system", label: (text) => text.followSystem, hint: (text) => text.languageSystemHint },
  { value: "zh-CN", label: (text) => text.languageSimplifiedChinese, hint: (text) => text.languageSimplifiedChineseHint },
  { value: "en-US", label: (text) => text.languageEnglish, hint: (text) => text.languageEnglishHint },
];

function CheckMark() {
  return (
    <svg className="lu-settings-choice-check" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2.5" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M20 6 9 17l-5-5" />
    </svg>
  );
}

export default function LanguagePage({ text, appSettings, onAppSettingsAutoSave, onFlushAppSettingsAutoSave }: SettingsSectionProps) {
  const choose = (value: AppLanguageSetting) => {
    const next = { ...appSettings, appLanguage: value } as AppSettings;
    onAppSettingsAutoSave(next);
    void onFlushAppSettingsAutoSave(next).catch(() => undefined);
  };
  return (
    <div className="lu-settings-choice-grid" role="group" aria-label={text.interfaceLanguage} data-testid="settings-language-page">
      {CHOICES.map((choice) => {
        const active = appSettings.appLanguage === choice.value;
        return (
          <button
            type="button"
            key={choice.value}
            className="lu-settings-choice"
            aria-pressed={active}
            data-testid={`settings-language-${choice.value}`}
            onClick={() => choose(choice.value)}
          >
            <span className="lu-settings-choice-head">
              <span className="lu-settings-card-title">{choice.label(text)}</span>
              {active ? <CheckMark /> : null}
            </span>
            <span className="lu-settings-choice-code">{choice.value}</span>
            <span className="lu-settings-field-hint">{choice.hint(text)}</span>
          </button>
        );
      })}
    </div>
  );
}
