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
