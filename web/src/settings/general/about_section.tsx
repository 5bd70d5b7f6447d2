// The "about" page as a settings section, bound to the shell's updater.
import { useSettingsUpdater } from "../../shell/updates/use_app_updater";
import type { SettingsSectionProps } from "../frame/section_registry";
import { AboutPage } from "./about_page";

export default function AboutSection({ text }: SettingsSectionProps) {
  const updater = useSettingsUpdater();
  return <AboutPage text={text} updaterConfigured={updater.configured} updaterStage={updater.state.stage} onInstallUpdate={updater.install} />;
}
