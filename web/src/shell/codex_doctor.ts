// The settings panel's Codex check: runs the doctor on the configured (or
// default) codex program and shows one summary line.
import { asRecord, asTextOrNull } from "../api/normalize";
import { codexDoctor } from "../api/workspace_api";
import { getTranslation } from "../i18n/shared_texts";
import type { AppLocale } from "../i18n/locale";
import { useAppShellStore } from "./app_store";

export function codexDoctorSummary(answer: unknown, locale: AppLocale): string {
  const report = asRecord(answer);
  return report.ok === true
    ? getTranslation(locale, "app.codexAvailable", { version: asTextOrNull(report.version) ?? "unknown" })
    : getTranslation(locale, "app.codexUnavailable");
}

export async function runCodexDoctor(locale: AppLocale): Promise<void> {
  const { settings, set } = useAppShellStore.getState();
  set({ settingsBusy: true });
  try {
    const codexBin = typeof settings.codexBin === "string" ? settings.codexBin.trim() || null : null;
    set({ doctorSummary: codexDoctorSummary(await codexDoctor({ codexBin }), locale) });
  } catch (error) {
    set({ doctorSummary: error instanceof Error ? error.message : String(error) });
  } finally {
    set({ settingsBusy: false });
  }
}
