// The native journal of agent events, read back by windows that were not
// listening when the events went by.
import { commandWrapper } from "./command_wrapper";
import { asNumberOrNull, asRecord, asRecordOrNull, asText, type JsonRecord } from "./normalize";

export interface AppServerEvent {
  workspaceId: string;
  profileId: string;
  sessionKey?: string;
  seq: number | null;
  emittedAtMs: number | null;
  message: JsonRecord;
}

export interface AppServerEventJournalPage {
  events: AppServerEvent[];
  latestSeq: number | null;
}

export function normalizeJournalEvent(value: unknown): AppServerEvent | null {
  const raw = asRecord(value);
  const workspaceId = asText(raw.workspaceId);
  const message = asRecordOrNull(raw.message);
  // Made-up events (skill settings) carry an empty profile id on purpose, so
  // only a missing one disqualifies the entry.
  if (workspaceId.length === 0 || typeof raw.profileId !== "string" || message === null) return null;
  const event: AppServerEvent = {
    workspaceId,
    profileId: raw.profileId,
    seq: asNumberOrNull(raw.seq),
    emittedAtMs: asNumberOrNull(raw.emittedAtMs),
    message,
  };
  const sessionKey = asText(raw.sessionKey);
  if (sessionKey.length > 0) event.sessionKey = sessionKey;
  return event;
}

export const readAppServerEventJournal = commandWrapper<AppServerEventJournalPage>(
  "read_app_server_event_journal",
  [
    "workspaceId",
    "profileId",
    "profileIds",
    "threadId",
    "threadIds",
    "afterSeq",
    "limit",
    { key: "includeTransient", fallback: true },
  ],
  {
    preview: (args) => ({ events: [], latestSeq: asNumberOrNull(args.afterSeq) }),
    normalize: (value) => {
      const raw = asRecord(value);
      const events = (Array.isArray(raw.events) ? raw.events : [])
        .map(normalizeJournalEvent)
        .filter((event): event is AppServerEvent => event !== null);
      return { events, latestSeq: asNumberOrNull(raw.latestSeq) };
    },
  },
);

export const getAppServerEventJournalCursor = commandWrapper<{ latestSeq: number | null }>(
  "get_app_server_event_journal_cursor",
  [],
  {
    preview: () => ({ latestSeq: null }),
    normalize: (value) => ({ latestSeq: asNumberOrNull(asRecord(value).latestSeq) }),
  },
);
