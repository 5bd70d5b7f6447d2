// Thread history commands: the agent's answers are checked for the paginated
// shape before any screen sees them.
import { readAgentEnvelopeResult } from "./agent_envelope";
import { commandWrapper, ROUTE_KEYS } from "./command_wrapper";
import {
  normalizeThreadItemsPage,
  normalizeThreadTurnsPage,
  TURN_ITEMS_VIEWS,
  type ThreadItemsPage,
  type ThreadTurnsPage,
  type TurnItemsView,
} from "./thread_history";

function requestedItemsView(value: unknown): TurnItemsView | null {
  return (TURN_ITEMS_VIEWS as readonly unknown[]).includes(value) ? (value as TurnItemsView) : null;
}

export const listThreadTurns = commandWrapper<ThreadTurnsPage>(
  "list_thread_turns",
  [
    "workspaceId",
    "threadId",
    "cursor",
    { key: "limit", fallback: 25 },
    { key: "sortDirection", fallback: "desc" },
    "itemsView",
    ...ROUTE_KEYS,
  ],
  {
    normalize: (raw, args) =>
      normalizeThreadTurnsPage(readAgentEnvelopeResult(raw), requestedItemsView(args.itemsView)),
  },
);

export const listThreadItems = commandWrapper<ThreadItemsPage>(
  "list_thread_items",
  [
    "workspaceId",
    "threadId",
    "turnId",
    "cursor",
    { key: "limit", fallback: 100 },
    { key: "sortDirection", fallback: "asc" },
    ...ROUTE_KEYS,
  ],
  { normalize: (raw) => normalizeThreadItemsPage(readAgentEnvelopeResult(raw)) },
);
