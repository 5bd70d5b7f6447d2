// Debounced saving of the settings record for the pages: each edit applies
// at once and restarts one timer; when it fires the latest record is saved.
// A flush saves at once; disposing saves what is still pending.
import type { AppSettings } from "../../api/settings/app_settings";

export const DEFAULT_AUTO_SAVE_DELAY_MS = 320;

export interface AutoSaveDeps {
  current: () => AppSettings;
  change: (record: AppSettings) => void;
  persist: (record: AppSettings) => Promise<AppSettings>;
}

export function createAutoSave(deps: AutoSaveDeps) {
  let latest: AppSettings | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const save = () => {
    const promise = deps.persist(latest ?? deps.current());
    // The application reports a failed save; the caller may still observe it.
    promise.catch(() => undefined);
    return promise;
  };
  return {
    autoSave: (next: AppSettings, delayMs: number = DEFAULT_AUTO_SAVE_DELAY_MS): void => {
      latest = next;
      deps.change(next);
      cancel();
      timer = setTimeout(() => {
        timer = null;
        void save();
      }, delayMs);
    },
    flush: (next?: AppSettings): Promise<AppSettings> => {
      cancel();
      if (next) {
        latest = next;
        deps.change(next);
      }
      return save();
    },
    /** The panel goes away: a pending save happens now. */
    dispose: (): void => {
      if (timer === null) return;
      cancel();
      void save();
    },
  };
}

export type AutoSave = ReturnType<typeof createAutoSave>;
