// The agent's JSON-RPC answer ({result} or {error}) as many commands pass it
// through unchanged.
import { asRecord, isPlainObject, type JsonRecord } from "./normalize";

/** The envelope's error text, or null when it carries none. */
export function agentEnvelopeErrorText(raw: unknown): string | null {
  const envelope = asRecord(raw);
  const error = envelope.error;
  if (typeof error === "string" && error.trim().length > 0) return error;
  if (isPlainObject(error) && typeof error.message === "string" && error.message.trim().length > 0) {
    return error.message;
  }
  return null;
}

/** Fails with the envelope's error text, else returns its result as a record. */
export function readAgentEnvelopeResult(raw: unknown): JsonRecord {
  const errorText = agentEnvelopeErrorText(raw);
  if (errorText !== null) throw new Error(errorText);
  return asRecord(asRecord(raw).result);
}

/** Fails on an envelope error, and otherwise hands the answer back unchanged. */
export function checkAgentEnvelope(raw: unknown): unknown {
  const errorText = agentEnvelopeErrorText(raw);
  if (errorText !== null) throw new Error(errorText);
  return raw;
}
