// The latest record a page produced, so that quick edits build on each other
// even before the panel hands the applied record back. A new record from the
// panel replaces it.
import { useRef } from "react";
import type { AppSettings } from "../../api/settings/app_settings";

export function useLatestRecord(appSettings: AppSettings) {
  const latest = useRef(appSettings);
  const seen = useRef(appSettings);
  if (seen.current !== appSettings) {
    seen.current = appSettings;
    latest.current = appSettings;
  }
  return latest;
}

/** Edits of the latest record handed to the panel's auto-save; `edit` returns the new record. */
export function useAutoSavedRecord(appSettings: AppSettings, autoSave: (next: AppSettings, delayMs?: number) => void) {
  const latest = useLatestRecord(appSettings);
  const edit = (patch: Record<string, unknown>, delayMs?: number): AppSettings => {
    const next = { ...latest.current, ...patch } as AppSettings;
    latest.current = next;
    autoSave(next, delayMs);
    return next;
  };
  return { latest, edit };
}
