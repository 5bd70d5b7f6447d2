// The gear button's quick menu: interface language, appearance and the way
// into the settings panel.
import { useLayoutEffect, useRef, useState } from "react";
import { useDismiss } from "./use_dismiss";
import type { AppLanguageSetting } from "../i18n/locale";
import type { AppTheme } from "../api/settings/app_settings";
import { useModalLayerReporter } from "./modal/modal_layer_hooks";
import { useAppShellStore } from "./app_store";
import { persistSettingsPatch } from "./settings_persistence";
import type { ShellTexts } from "./shell_texts";

const MENU_WIDTH = 250;
const WINDOW_MARGIN = 8;
const PERSIST_FAILURE = "Failed to persist app settings from Lumbra shell";

function OptionGroup<T extends string>(props: {
  heading: string;
  options: Array<[T, string]>;
  current: string;
  onChoose: (value: T) => void;
}) {
  return (
    <div className="lu-menu-section" role="group" aria-label={props.heading}>
      <div className="lu-menu-heading">{props.heading}</div>
      {props.options.map(([value, label]) => (
        <button
          key={value}
          type="button"
          role="menuitemradio"
          aria-checked={props.current === value}
          className="lu-menu-item"
          data-value={value}
          onClick={() => props.onChoose(value)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

export function EntrySettingsMenu({ texts }: { texts: ShellTexts }) {
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState({ top: 0, left: 0 });
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const language = useAppShellStore((state) => state.settings.appLanguage);
  const theme = useAppShellStore((state) => state.settings.appTheme);
  const openSettings = useAppShellStore((state) => state.openSettings);
  useModalLayerReporter("entry-settings-menu", open);

  useLayoutEffect(() => {
    if (!open) return undefined;
    const place = () => {
      const rect = buttonRef.current?.getBoundingClientRect();
      if (!rect) return;
      const left = Math.min(
        Math.max(WINDOW_MARGIN, rect.right - MENU_WIDTH),
        window.innerWidth - MENU_WIDTH - WINDOW_MARGIN,
      );
      setPosition({ top: rect.bottom + 4, left: Math.max(WINDOW_MARGIN, left) });
    };
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [open]);

  useDismiss(open, () => setOpen(false), [menuRef, buttonRef]);

  const chooseLanguage = (value: AppLanguageSetting) => void persistSettingsPatch({ appLanguage: value }, PERSIST_FAILURE);
  const chooseTheme = (value: AppTheme) => void persistSettingsPatch({ appTheme: value }, PERSIST_FAILURE);

  const languageOptions: Array<[AppLanguageSetting, string]> = [
    ["system", texts.entryMenu.followSystem],
    ["zh-CN", "简体中文"],
    ["en-US", "English"],
  ];
  const themeOptions: Array<[AppTheme, string]> = [
    ["system", texts.entryMenu.system],
    ["light", texts.entryMenu.light],
    ["dark", texts.entryMenu.dark],
  ];

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className="lu-icon-button"
        aria-label={texts.entryMenu.open}
        aria-expanded={open}
        data-testid="entry-settings-button"
        onClick={() => setOpen((value) => !value)}
      >
        ⚙
      </button>
      {open ? (
        <div
          ref={menuRef}
          className="lu-popover lu-entry-menu"
          role="menu"
          style={{ top: position.top, left: position.left, width: MENU_WIDTH }}
          data-testid="entry-settings-menu"
        >
          <OptionGroup heading={texts.entryMenu.interfaceLanguage} options={languageOptions} current={language} onChoose={chooseLanguage} />
          <OptionGroup heading={texts.entryMenu.appearance} options={themeOptions} current={theme} onChoose={chooseTheme} />
          <div className="lu-menu-section">
            <div className="lu-menu-heading">{texts.entryMenu.settings}</div>
            <button
              type="button"
              role="menuitem"
              className="lu-menu-item"
              onClick={() => {
                setOpen(false);
                openSettings();
              }}
            >
              {texts.entryMenu.details}
            </button>
          </div>
        </div>
      ) : null}
    </>
  );
}
