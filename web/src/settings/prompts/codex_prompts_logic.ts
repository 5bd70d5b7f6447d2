// The rules of the Codex prompts page, apart from its screen: which value an
// override editor stores, when the Vantor text may be cleared, and the
// combined preview of what the agent is told.

export interface CodexPromptState {
  globalAgentsPath: string;
  globalAgentsContent: string;
  baseInstructionsDefaultContent: string;
  baseInstructionsSourcePath: string | null;
  developerInstructionsDefaultContent: string;
  developerInstructionsPlatformContent: string;
}

export const UNREAD_AGENTS_PATH = "~/.codex/AGENTS.md";

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function normalizePromptState(raw: unknown): CodexPromptState {
  const record = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
  const sourcePath = text(record.baseInstructionsSourcePath).trim();
  return {
    globalAgentsPath: text(record.globalAgentsPath).trim() || UNREAD_AGENTS_PATH,
    globalAgentsContent: text(record.globalAgentsContent),
    baseInstructionsDefaultContent: text(record.baseInstructionsDefaultContent),
    baseInstructionsSourcePath: sourcePath || null,
    developerInstructionsDefaultContent: text(record.developerInstructionsDefaultContent),
    developerInstructionsPlatformContent: text(record.developerInstructionsPlatformContent),
  };
}

/** An override is stored only when it says something other than the default. */
export function overrideValue(typed: string, defaultContent: string): string | null {
  const trimmed = typed.trim();
  return trimmed.length === 0 || trimmed === defaultContent.trim() ? null : typed;
}

/** The editor shows the override when there is one, else the default. */
export function shownInstructions(override: unknown, defaultContent: string): string {
  return typeof override === "string" && override.trim().length > 0 ? override : defaultContent;
}

export interface ModelInstructionsThreadStore {
  revision: number;
  entries: Array<{ threadId: string; enabled: boolean }>;
}

export function normalizeThreadStore(raw: unknown): ModelInstructionsThreadStore | null {
  if (typeof raw !== "object" || raw === null) return null;
  const record = raw as Record<string, unknown>;
  const revision = typeof record.revision === "number" && Number.isFinite(record.revision) ? record.revision : 0;
  const entries = Array.isArray(record.entries)
    ? record.entries.flatMap((entry: unknown) => {
        if (typeof entry !== "object" || entry === null) return [];
        const item = entry as Record<string, unknown>;
        return typeof item.threadId === "string" ? [{ threadId: item.threadId, enabled: item.enabled === true }] : [];
      })
    : [];
  return { revision, entries };
}

/** Conversations using the Vantor text; null until a store has arrived. */
export function vantorUserCount(store: ModelInstructionsThreadStore | null): number | null {
  return store === null ? null : store.entries.filter((entry) => entry.enabled).length;
}

export interface PreviewTexts {
  codexPromptsPreviewBaseMissing: string;
  codexPromptsPlatformPolicyPreviewHeading: string;
  codexPromptsVantorPreviewHeading: string;
  codexPromptsPreviewEmpty: string;
}

export function combinedPreview(
  parts: { base: string; developer: string; platform: string; vantor: string | null; agentsPath: string; agents: string },
  texts: PreviewTexts,
): string {
  const lines = ["# baseInstructions", parts.base || texts.codexPromptsPreviewBaseMissing, "", "# developerInstructions", parts.developer];
  if (parts.platform.trim()) lines.push("", `# ${texts.codexPromptsPlatformPolicyPreviewHeading}`, parts.platform);
  // Without the per-conversation switch the Vantor text reaches no conversation.
  if (parts.vantor !== null) lines.push("", `# ${texts.codexPromptsVantorPreviewHeading}`, parts.vantor.trim() ? parts.vantor : texts.codexPromptsPreviewEmpty);
  lines.push("", `# ${parts.agentsPath}`, parts.agents);
  return lines.join("\n");
}
