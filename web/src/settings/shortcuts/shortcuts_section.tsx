// The shortcuts page as a settings section.
import type { SettingsSectionProps } from "../frame/section_registry";
import { ShortcutsPage } from "./shortcuts_page";
import { primaryModifierLabel } from "./shortcut_table";

export default function ShortcutsSection(props: SettingsSectionProps) {
  return (
    <ShortcutsPage
      text={props.text}
      appSettings={props.appSettings}
      primaryLabel={primaryModifierLabel(typeof navigator === "undefined" ? "" : navigator.platform)}
      onAppSettingsAutoSave={props.onAppSettingsAutoSave}
      onFlushAppSettingsAutoSave={props.onFlushAppSettingsAutoSave}
    />
  );
}
