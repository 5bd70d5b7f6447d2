// Answers of the agent that pass through the native side in its JSON-RPC
// envelope, read into the records the screens use.
import { agentEnvelopeErrorText, readAgentEnvelopeResult } from "../agent_envelope";
import { asRecord, asText, asTextOrNull, isPlainObject, pickField, type JsonRecord } from "../normalize";

export interface ThreadRuntimeStatus {
  statusType: string | null;
  activeFlags: string[];
}

/** The thread's status from a `thread/read` answer: its type and active flags, lower-cased. */
export function normalizeThreadRuntimeStatus(raw: unknown): ThreadRuntimeStatus {
  const thread = asRecord(readAgentEnvelopeResult(raw).thread);
  const status = thread.status;
  const record = asRecord(status);
  const type = typeof status === "string" ? status : record.type;
  const statusType = typeof type === "string" && type.trim().length > 0 ? type.trim().toLowerCase() : null;
  const flags = Array.isArray(record.activeFlags) ? record.activeFlags : [];
  return {
    statusType,
    activeFlags: flags
      .filter((flag): flag is string => typeof flag === "string")
      .map((flag) => flag.trim().toLowerCase())
      .filter((flag) => flag.length > 0),
  };
}

export interface CollaborationModeEntry {
  name: string;
  mode: string | null;
  model: string | null;
  reasoningEffort: string | null;
}

function dataOf(result: JsonRecord): unknown[] {
  return Array.isArray(result.data) ? result.data : [];
}

export function normalizeCollaborationModes(raw: unknown): CollaborationModeEntry[] {
  return dataOf(readAgentEnvelopeResult(raw))
    .filter(isPlainObject)
    .map((entry) => ({
      name: asText(entry.name),
      mode: asTextOrNull(entry.mode),
      model: asTextOrNull(entry.model),
      reasoningEffort: asTextOrNull(entry.reasoning_effort ?? entry.reasoningEffort),
    }))
    .filter((entry) => entry.name.length > 0);
}

/** The plug-in marketplaces of a `plugin/list` answer. */
export function normalizePluginMarketplaces(raw: unknown): JsonRecord[] {
  const marketplaces = readAgentEnvelopeResult(raw).marketplaces;
  return (Array.isArray(marketplaces) ? marketplaces : []).filter(isPlainObject);
}

/** A `config/read` answer whose envelope, result and config must all be objects. */
export function requireCodexConfigRead(raw: unknown): JsonRecord {
  if (!isPlainObject(raw)) throw new Error("invalid Codex config/read response");
  const errorText = agentEnvelopeErrorText(raw);
  if (errorText !== null) throw new Error(errorText);
  const result = raw.result;
  if (!isPlainObject(result)) throw new Error("invalid Codex config/read result");
  if (!isPlainObject(pickField(result, "config"))) throw new Error("invalid Codex config/read config");
  return result;
}
