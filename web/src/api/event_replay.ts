// Agent events emitted while a window was not listening are read back from
// the native journal. The order that loses nothing: read the cursor, subscribe
// and wait for the registration, then replay everything after the cursor.
import type { UnlistenFn } from "../bridge/globals";
import { appLog } from "./app_log";
import { listenAppServerEvents } from "./events";
import { getAppServerEventJournalCursor, readAppServerEventJournal, type AppServerEvent } from "./journal_api";

export const JOURNAL_REPLAY_LIMIT = 20_000;

export interface JournalScope {
  workspaceId: string;
  profileId: string | null;
  profileIds?: string[] | null;
  threadId?: string | null;
  threadIds?: string[] | null;
}

export interface AppServerEventReplayerOptions {
  /** What to replay; null skips the replay (nothing selected yet). */
  scope: () => JournalScope | null;
  handle: (event: AppServerEvent, origin: { replay: boolean }) => void;
}

export interface AppServerEventReplayer {
  start(): Promise<UnlistenFn>;
  requestReplay(): Promise<void>;
  readonly lastSeq: number | null;
}

function maxSeq(current: number | null, candidate: number | null): number | null {
  if (candidate === null) return current;
  return current === null || candidate > current ? candidate : current;
}

export function createAppServerEventReplayer(options: AppServerEventReplayerOptions): AppServerEventReplayer {
  let lastSeq: number | null = null;
  let running: Promise<void> | null = null;
  let runAgain = false;

  async function replayOnce(): Promise<void> {
    const scope = options.scope();
    if (scope === null) return;
    const page = await readAppServerEventJournal({
      ...scope,
      afterSeq: lastSeq,
      limit: JOURNAL_REPLAY_LIMIT,
      includeTransient: false,
    });
    for (const event of page.events) {
      options.handle(event, { replay: true });
      lastSeq = maxSeq(lastSeq, event.seq);
    }
    lastSeq = maxSeq(lastSeq, page.latestSeq);
  }

  function requestReplay(): Promise<void> {
    if (running) {
      runAgain = true;
      return running;
    }
    running = (async () => {
      try {
        do {
          runAgain = false;
          await replayOnce();
        } while (runAgain);
      } catch (error) {
        appLog("warn", "app-server-events", "journal replay failed", error);
      } finally {
        running = null;
        runAgain = false;
      }
    })();
    return running;
  }

  return {
    async start() {
      lastSeq = (await getAppServerEventJournalCursor()).latestSeq;
      const unlisten = await listenAppServerEvents((event) => options.handle(event, { replay: false }));
      await requestReplay();
      return unlisten;
    },
    requestReplay,
    get lastSeq() {
      return lastSeq;
    },
  };
}
