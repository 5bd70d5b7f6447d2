// The one save path of the settings record. Local edits apply at once;
// saves run one at a time in order, and an answer only replaces the
// application's record when no later edit or save started meanwhile (a
// later edit wins). A failed save that is still the latest reloads the
// settings data from the desktop side.
import type { AppSettings } from "../../api/settings/app_settings";

export interface SettingsSaveQueueDeps {
  update: (record: AppSettings) => Promise<AppSettings>;
  apply: (record: AppSettings) => void;
  setBusy: (busy: boolean) => void;
  reload: () => Promise<void>;
  reportError: (message: string) => void;
}

interface Entry {
  request: number;
  mutation: number;
  record: AppSettings;
  resolve: (record: AppSettings) => void;
  reject: (error: unknown) => void;
}

export function createSettingsSaveQueue(deps: SettingsSaveQueueDeps) {
  let mutation = 0;
  let request = 0;
  const queue: Entry[] = [];
  let draining = false;

  const drain = async () => {
    draining = true;
    deps.setBusy(true);
    while (queue.length > 0) {
      const entry = queue.shift() as Entry;
      const latest = () => entry.request === request && entry.mutation === mutation;
      try {
        const saved = await deps.update(entry.record);
        if (latest()) deps.apply(saved);
        entry.resolve(saved);
      } catch (error) {
        if (latest()) {
          await deps.reload().catch(() => undefined);
          deps.reportError(error instanceof Error ? error.message : String(error));
        }
        entry.reject(error);
      }
    }
    deps.setBusy(false);
    draining = false;
  };

  return {
    /** A local change that is not saved (yet). */
    change: (record: AppSettings): void => {
      mutation += 1;
      deps.apply(record);
    },
    /** Applies `record` at once and queues its save; resolves with the saved record. */
    persist: (record: AppSettings): Promise<AppSettings> => {
      mutation += 1;
      request += 1;
      deps.apply(record);
      const promise = new Promise<AppSettings>((resolve, reject) => queue.push({ request, mutation, record, resolve, reject }));
      if (!draining) void drain();
      return promise;
    },
  };
}

export type SettingsSaveQueue = ReturnType<typeof createSettingsSaveQueue>;
