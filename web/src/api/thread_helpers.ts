// Reading thread ids and titles out of the agent's answers.
import { asRecord, asTextOrNull } from "./normalize";

export function extractThreadId(answer: unknown): string | null {
  const record = asRecord(answer);
  const result = asRecord(record.result);
  return (
    asTextOrNull(result.threadId) ?? asTextOrNull(record.threadId) ?? asTextOrNull(asRecord(result.thread).id) ?? null
  );
}

export function extractThreadDisplayTitle(thread: unknown): string | null {
  const record = asRecord(thread);
  return asTextOrNull(record.name) ?? asTextOrNull(record.preview) ?? null;
}
