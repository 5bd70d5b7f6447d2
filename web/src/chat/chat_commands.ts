// The chat page's side of the slash commands that open panels and dialogs
// above the composer (MCP, status, derive, review, personality, feedback,
// memory) or print lists (skills, apps, plugins), /init, and the structured
// review runs of the active thread.
import { createStore, type StoreApi } from "zustand/vanilla";
import { appLog } from "../api/app_log";
import {
  listApps,
  listMcpServerStatus,
  listPlugins,
  listSkills,
  listWorkspaceGitBranches,
  loadReviewRunStore,
  prepareWorkspaceReviewTarget,
  saveReviewRunStore,
  startMcpServerOauthLogin,
  updateMemorySettings,
  uploadCodexFeedback,
  workspaceAgentsMdExists,
} from "../api/command_table";
import { createFrontendId } from "../api/ids";
import { asRecord, asText, type JsonRecord } from "../api/normalize";
import { openExternalUrl } from "../api/opener_api";
import { createComposerDocumentFromPlainText, type PreparedMessage } from "../composer/composer_document";
import type { ChatSession } from "./chat_session";
import { getChatCommandText, INIT_PROMPT, type ChatCommandTexts } from "./command_texts";
import { buildReviewPrompt, normalizeReviewRunStore, parseStructuredReview, MAX_REVIEW_DIFF, MAX_REVIEW_RAW_OUTPUT, type ReviewRun, type ReviewTarget } from "./review_runs";
import type { TurnRoad } from "./turn_road";

export type CommandPanelId = "mcp" | "personality" | "review" | "status" | "derive";

export interface McpServerEntry {
  name: string;
  authStatus: string;
  tools: number;
  resources: number;
  templates: number;
}

export interface ChatCommandsState {
  panels: CommandPanelId[];
  mcp: { loading: boolean; error: string | null; servers: McpServerEntry[]; authorizing: string | null };
  personalitySearch: string;
  review: { view: "targets" | "branches"; search: string; selected: number; branches: string[] | null; branchesLoading: boolean; branchesError: string | null; starting: boolean };
  derive: { running: "worktree" | "local" | null };
  feedback: { open: boolean; classification: string; reason: string; includeLogs: boolean; submitting: boolean };
  memory: { open: boolean; useMemories: boolean; generateMemories: boolean; saving: boolean };
  reviewRuns: ReviewRun[];
}

export interface ChatCommandsHost {
  /** Opens the pickers of the composer. */
  openPicker: (picker: "model" | "permission") => void;
  /** The label of the active model, for the status panel and the personality notice. */
  activeModelLabel: () => string;
  /** Whether the active model may take a personality once the model list is known. */
  personalityAvailability: () => "loading" | "supported" | "unsupported";
  hydrateModels: () => Promise<void>;
  applyPersonality: (id: string) => void;
  refreshComposerSuggestions: () => void;
  onDeriveThread: ((threadId: string, kind: "worktree" | "local") => Promise<void>) | null;
  threadListed: (threadId: string) => boolean;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

const SUMMARY_LIMIT = 12;

function count(value: unknown): number {
  if (Array.isArray(value)) return value.length;
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export function normalizeMcpServers(answer: unknown): McpServerEntry[] {
  const record = asRecord(answer);
  const list = Array.isArray(answer) ? answer : Array.isArray(record.servers) ? record.servers : Array.isArray(record.data) ? record.data : [];
  return list
    .map((raw) => asRecord(raw))
    .filter((server) => asText(server.name).trim() !== "")
    .map((server) => ({
      name: asText(server.name),
      authStatus: asText(server.authStatus) || "unsupported",
      tools: count(server.toolCount ?? server.tools),
      resources: count(server.resourceCount ?? server.resources),
      templates: count(server.resourceTemplateCount ?? server.resourceTemplates),
    }));
}

/** A list command's answer as a system message: title with count, at most 12 lines, a line for the rest. */
export function summarizeEntries(lines: string[], title: (count: number) => string, empty: string, more: (count: number) => string): string {
  if (lines.length === 0) return empty;
  const shown = lines.slice(0, SUMMARY_LIMIT);
  const rest = lines.length - shown.length;
  return [title(lines.length), ...shown, ...(rest > 0 ? [more(rest)] : [])].join("\n");
}

function entriesOf(answer: unknown, key: string): JsonRecord[] {
  const record = asRecord(answer);
  const list = Array.isArray(answer) ? answer : Array.isArray(record[key]) ? (record[key] as unknown[]) : Array.isArray(record.data) ? record.data : [];
  return list.map((entry) => asRecord(entry));
}

export class ChatCommands {
  readonly store: StoreApi<ChatCommandsState>;
  private pendingReviewRunId: string | null = null;
  private reviewSaveChain: Promise<void> = Promise.resolve();
  private reviewThreadId: string | null = null;

  constructor(
    private readonly session: ChatSession,
    private readonly road: TurnRoad,
    private readonly host: ChatCommandsHost,
  ) {
    this.store = createStore<ChatCommandsState>(() => ({
      panels: [],
      mcp: { loading: false, error: null, servers: [], authorizing: null },
      personalitySearch: "",
      review: { view: "targets", search: "", selected: 0, branches: null, branchesLoading: false, branchesError: null, starting: false },
      derive: { running: null },
      feedback: { open: false, classification: "bug", reason: "", includeLogs: true, submitting: false },
      memory: { open: false, useMemories: false, generateMemories: false, saving: false },
      reviewRuns: [],
    }));
    road.onCommand = (id, argument) => this.run(id, argument);
    road.onSendOutcome = (prepared, outcome) => this.onSendOutcome(prepared, outcome);
    road.onReplyCompleted = (info) => this.onReplyCompleted(info);
    session.store.subscribe((state, previous) => {
      if (state.activeThreadId !== previous.activeThreadId) {
        this.closePanel("personality");
        this.closePanel("derive");
        this.store.setState({ personalitySearch: "" });
        void this.loadReviewRuns();
      }
      if (state.phase === "error" && previous.phase !== "error" && state.error && this.pendingReviewRunId !== null) {
        const runId = this.pendingReviewRunId;
        this.pendingReviewRunId = null;
        this.updateRun(runId, { status: "failed", completedAtMs: Date.now(), error: state.error });
      }
    });
  }

  get texts(): ChatCommandTexts {
    return getChatCommandText(this.session.inputs.locale);
  }

  private fail(error: unknown): void {
    this.session.setError(errorText(error));
    this.session.pushSystemMessage(this.session.texts.commandFailed(errorText(error)));
  }

  openPanel(id: CommandPanelId): void {
    const panels = this.store.getState().panels;
    if (!panels.includes(id)) this.store.setState({ panels: [...panels, id] });
  }

  closePanel(id: CommandPanelId): void {
    const panels = this.store.getState().panels;
    if (panels.includes(id)) this.store.setState({ panels: panels.filter((panel) => panel !== id) });
  }

  /** The action of a catalogue command; false when it has none here. */
  run(id: string, rawArgument: string): boolean {
    const argument = rawArgument.trim().toLowerCase();
    switch (id) {
      case "personality":
        if (this.host.personalityAvailability() === "loading") void this.host.hydrateModels().catch((error: unknown) => this.fail(error));
        this.openPanel("personality");
        return true;
      case "feedback":
        this.store.setState({ feedback: { ...this.store.getState().feedback, open: true } });
        return true;
      case "memory":
        this.openMemoryDialog();
        return true;
      case "derive":
        this.openPanel("derive");
        return true;
      case "status":
        this.openPanel("status");
        void this.session.refreshStatusSnapshot(true);
        return true;
      case "mcp":
        this.openPanel("mcp");
        void this.loadMcp();
        return true;
      case "init":
        void this.runInit();
        return true;
      case "skills":
        void this.listSkills(argument === "reload");
        return true;
      case "apps":
        void this.listApps(argument === "reload");
        return true;
      case "plugins":
        void this.listPlugins(argument === "reload");
        return true;
      case "review":
        if (rawArgument.trim() !== "") void this.startReview("uncommittedChanges", null, rawArgument.trim());
        else this.openReviewPicker();
        return true;
      default:
        return false;
    }
  }

  // ---- MCP ------------------------------------------------------------------------

  async loadMcp(): Promise<void> {
    const session = this.session;
    this.store.setState({ mcp: { ...this.store.getState().mcp, loading: true, error: null } });
    try {
      const servers = normalizeMcpServers(await listMcpServerStatus({ workspaceId: session.inputs.workspace.id, ...session.routeArgs() }));
      this.store.setState({ mcp: { ...this.store.getState().mcp, loading: false, servers } });
    } catch (error) {
      this.store.setState({ mcp: { ...this.store.getState().mcp, loading: false, error: errorText(error) } });
    }
  }

  async authenticateMcp(name: string): Promise<void> {
    const session = this.session;
    this.store.setState({ mcp: { ...this.store.getState().mcp, authorizing: name } });
    try {
      const answer = asRecord(await startMcpServerOauthLogin({ workspaceId: session.inputs.workspace.id, serverName: name, ...session.routeArgs() }));
      const url = asText(answer.authorizationUrl) || asText(answer.url) || asText(asRecord(answer.result).authorizationUrl);
      if (url) {
        await openExternalUrl(url);
        session.pushSystemMessage(this.texts.mcpAuthOpened(name));
      }
    } catch (error) {
      session.setError(errorText(error));
      session.pushSystemMessage(this.texts.mcpAuthFailed(errorText(error)));
    } finally {
      this.store.setState({ mcp: { ...this.store.getState().mcp, authorizing: null } });
    }
  }

  /** An MCP login of this page's workspace finished (app-server notification). */
  onMcpLoginCompleted(params: JsonRecord): void {
    const name = asText(params.name) || "MCP";
    if (params.success === true) {
      this.session.pushSystemMessage(this.texts.mcpLoginCompleted(name));
      if (this.store.getState().panels.includes("mcp")) void this.loadMcp();
    } else {
      this.session.pushSystemMessage(this.texts.mcpLoginFailed(name, asText(params.error) || "unknown error"));
    }
  }

  // ---- personality --------------------------------------------------------------

  choosePersonality(id: string): void {
    if (this.host.personalityAvailability() !== "supported") {
      const text = this.texts.personalityUnsupported(this.host.activeModelLabel());
      this.session.setError(text);
      this.session.pushSystemMessage(text);
      return;
    }
    this.host.applyPersonality(id);
    this.store.setState({ personalitySearch: "" });
    this.closePanel("personality");
  }

  // ---- feedback and memory ----------------------------------------------------------

  setFeedback(patch: Partial<ChatCommandsState["feedback"]>): void {
    this.store.setState({ feedback: { ...this.store.getState().feedback, ...patch } });
  }

  async submitFeedback(): Promise<void> {
    const session = this.session;
    const feedback = this.store.getState().feedback;
    if (feedback.submitting) return;
    this.setFeedback({ submitting: true });
    try {
      await uploadCodexFeedback({
        workspaceId: session.inputs.workspace.id,
        threadId: session.activeThreadId,
        classification: feedback.classification,
        reason: feedback.reason.trim() || null,
        includeLogs: feedback.includeLogs,
        ...session.routeArgs(),
      });
      this.setFeedback({ open: false, reason: "", submitting: false });
      session.pushSystemMessage(this.texts.feedbackSubmitted);
    } catch (error) {
      this.setFeedback({ submitting: false });
      session.setError(errorText(error));
      session.pushSystemMessage(this.texts.feedbackFailed(errorText(error)));
    }
  }

  openMemoryDialog(): void {
    const config = asRecord(this.session.store.getState().configStatus);
    const source = asRecord(config.config ?? config);
    const memories = asRecord(source.memories ?? source.memory);
    this.store.setState({
      memory: {
        open: true,
        useMemories: (memories.useMemories ?? memories.use_memories ?? source.useMemories) === true,
        generateMemories: (memories.generateMemories ?? memories.generate_memories ?? source.generateMemories) === true,
        saving: false,
      },
    });
  }

  setMemory(patch: Partial<ChatCommandsState["memory"]>): void {
    this.store.setState({ memory: { ...this.store.getState().memory, ...patch } });
  }

  async saveMemory(): Promise<void> {
    const session = this.session;
    const memory = this.store.getState().memory;
    if (memory.saving) return;
    this.setMemory({ saving: true });
    try {
      const answer = await updateMemorySettings({
        workspaceId: session.inputs.workspace.id,
        threadId: session.activeThreadId,
        useMemories: memory.useMemories,
        generateMemories: memory.generateMemories,
        ...session.routeArgs(),
      });
      const updated = asRecord(answer);
      if (Object.keys(updated).length > 0) session.set({ configStatus: { ...asRecord(session.store.getState().configStatus), ...updated } });
      this.setMemory({ open: false, saving: false });
      session.pushSystemMessage(this.texts.memoryUpdated);
      void session.refreshStatusSnapshot(true);
    } catch (error) {
      this.setMemory({ saving: false });
      session.setError(errorText(error));
      session.pushSystemMessage(this.texts.memoryFailed(errorText(error)));
    }
  }

  // ---- /init and the list commands ------------------------------------------------

  private async runInit(): Promise<void> {
    const session = this.session;
    const activity = this.road.activity();
    if (activity.initializing || activity.processing || activity.creatingThread || activity.sendInFlight || session.store.getState().queue.queue.length > 0) {
      session.pushSystemMessage(this.texts.initBusy);
      return;
    }
    try {
      if ((await workspaceAgentsMdExists({ workspaceId: session.inputs.workspace.id })) === true) {
        session.pushSystemMessage(this.texts.initAgentsExists);
        return;
      }
    } catch (error) {
      this.fail(error);
      return;
    }
    const prepared = this.plainMessage(INIT_PROMPT, "/init");
    if (prepared === null) {
      session.pushSystemMessage(this.texts.initPrepareFailed);
      return;
    }
    this.road.submit(prepared);
  }

  private plainMessage(text: string, previewText: string, extra: Partial<PreparedMessage> = {}): PreparedMessage | null {
    const composerDocument = createComposerDocumentFromPlainText(text);
    return {
      id: createFrontendId(),
      previewText,
      text,
      inputItems: [{ type: "text", text, text_elements: [] }],
      composerDocument,
      previewTokens: [],
      previewAttachments: [],
      blockedAttachmentIds: [],
      ...extra,
    };
  }

  private async listSkills(reload: boolean): Promise<void> {
    const session = this.session;
    try {
      const answer = await listSkills({ workspaceId: session.inputs.workspace.id, forceReload: reload, ensureSession: false, scope: "workspace", ...session.routeArgs() });
      this.host.refreshComposerSuggestions();
      const lines = entriesOf(answer, "skills")
        .filter((skill) => skill.enabled !== false)
        .map((skill) => `- $${asText(skill.command) || asText(skill.name)}: ${asText(skill.description) || asText(skill.name)}`);
      session.pushSystemMessage(summarizeEntries(lines, this.texts.skillsTitle, this.texts.skillsEmpty, this.texts.moreEntries));
    } catch (error) {
      this.fail(error);
    }
  }

  private async listApps(reload: boolean): Promise<void> {
    const session = this.session;
    try {
      const answer = await listApps({ workspaceId: session.inputs.workspace.id, threadId: session.activeThreadId, forceRefetch: reload, limit: 50, ...session.routeArgs() });
      this.host.refreshComposerSuggestions();
      const lines = entriesOf(answer, "apps").map((app) => `- $${asText(app.command) || asText(app.id)}: ${asText(app.description) || asText(app.name)}`);
      session.pushSystemMessage(summarizeEntries(lines, this.texts.appsTitle, this.texts.appsEmpty, this.texts.moreEntries));
    } catch (error) {
      this.fail(error);
    }
  }

  private async listPlugins(reload: boolean): Promise<void> {
    const session = this.session;
    try {
      const answer = await listPlugins({ workspaceId: session.inputs.workspace.id, forceRemoteSync: reload, ...session.routeArgs() });
      const lines = entriesOf(answer, "plugins").map(
        (plugin) => `- ${asText(plugin.name) || asText(plugin.id)} @ ${asText(plugin.marketplace) || asText(plugin.marketplaceName)} [${plugin.installed === true ? this.texts.installed : this.texts.available}]`,
      );
      session.pushSystemMessage(summarizeEntries(lines, this.texts.pluginsTitle, this.texts.pluginsEmpty, this.texts.moreEntries));
    } catch (error) {
      this.fail(error);
    }
  }

  // ---- derive -------------------------------------------------------------------------

  async derive(kind: "worktree" | "local"): Promise<void> {
    const session = this.session;
    const threadId = session.activeThreadId;
    if (this.store.getState().derive.running !== null) return;
    if (threadId === null) {
      session.pushSystemMessage(this.texts.deriveNoThread);
      return;
    }
    if (!this.host.threadListed(threadId) || this.host.onDeriveThread === null) {
      session.pushSystemMessage(this.texts.deriveThreadMissing);
      return;
    }
    this.store.setState({ derive: { running: kind } });
    try {
      await this.host.onDeriveThread(threadId, kind);
      this.closePanel("derive");
      session.pushSystemMessage(kind === "worktree" ? this.texts.derivedWorktree : this.texts.derivedLocal);
    } catch (error) {
      session.setError(errorText(error));
      session.pushSystemMessage(this.texts.deriveFailed(errorText(error)));
    } finally {
      this.store.setState({ derive: { running: null } });
    }
  }

  // ---- review picker and runs -------------------------------------------------------

  openReviewPicker(): void {
    this.store.setState({ review: { ...this.store.getState().review, view: "targets", search: "", selected: 0 } });
    this.openPanel("review");
  }

  setReview(patch: Partial<ChatCommandsState["review"]>): void {
    this.store.setState({ review: { ...this.store.getState().review, ...patch } });
  }

  async showBranches(): Promise<void> {
    this.setReview({ view: "branches", search: "", selected: 0 });
    if (this.store.getState().review.branches !== null || this.store.getState().review.branchesLoading) return;
    this.setReview({ branchesLoading: true, branchesError: null });
    try {
      const answer = asRecord(await listWorkspaceGitBranches({ workspaceId: this.session.inputs.workspace.id }));
      const current = asText(answer.current) || asText(answer.currentBranch);
      const list = (Array.isArray(answer.branches) ? answer.branches : Array.isArray(answer.local) ? answer.local : [])
        .map((entry) => (typeof entry === "string" ? entry : asText(asRecord(entry).name)))
        .filter((name) => name !== "" && name !== current && asRecord(answer).currentBranch !== name);
      this.setReview({ branches: list, branchesLoading: false });
    } catch (error) {
      this.setReview({ branches: null, branchesLoading: false, branchesError: errorText(error) });
    }
  }

  private async loadReviewRuns(): Promise<void> {
    const session = this.session;
    const threadId = session.activeThreadId;
    this.reviewThreadId = threadId;
    this.pendingReviewRunId = null;
    this.store.setState({ reviewRuns: [] });
    if (threadId === null || session.inputs.previewMode) return;
    try {
      const store = normalizeReviewRunStore(await loadReviewRunStore({ workspaceId: session.inputs.workspace.id, threadId }));
      if (this.reviewThreadId === threadId) this.store.setState({ reviewRuns: store.runs });
    } catch (error) {
      appLog("warn", "workspace-chat.review", "failed to load review run store", error);
    }
  }

  private setRuns(runs: ReviewRun[]): void {
    this.store.setState({ reviewRuns: runs });
    const threadId = this.reviewThreadId;
    if (threadId === null || this.session.inputs.previewMode) return;
    const store = normalizeReviewRunStore({ version: 1, runs });
    const workspaceId = this.session.inputs.workspace.id;
    this.reviewSaveChain = this.reviewSaveChain
      .then(() => saveReviewRunStore({ workspaceId, threadId, store }))
      .then(
        () => undefined,
        (error: unknown) => appLog("warn", "workspace-chat.review", "failed to persist review run store", error),
      );
  }

  private updateRun(runId: string, patch: Partial<ReviewRun>): void {
    const runs = this.store.getState().reviewRuns;
    if (!runs.some((run) => run.id === runId)) return;
    this.setRuns(runs.map((run) => (run.id === runId ? { ...run, ...patch } : run)));
  }

  async startReview(targetType: "uncommittedChanges" | "baseBranch", branch: string | null, instructions: string | null = null): Promise<void> {
    const session = this.session;
    const threadId = session.activeThreadId;
    if (threadId === null) {
      session.pushSystemMessage(this.texts.reviewNoThread);
      return;
    }
    if (this.store.getState().review.starting) return;
    this.setReview({ starting: true });
    try {
      const prepared = asRecord(await prepareWorkspaceReviewTarget({ workspaceId: session.inputs.workspace.id, targetType, branch }));
      const returnedBranch = asText(prepared.branch);
      const label = targetType === "baseBranch" && returnedBranch ? `${this.texts.reviewBaseBranch}: ${returnedBranch}` : targetType === "baseBranch" ? this.texts.reviewBaseBranch : this.texts.reviewUncommitted;
      const paths = Array.isArray(prepared.paths) ? prepared.paths.filter((path): path is string => typeof path === "string") : [];
      const diff = asText(prepared.diff);
      const target: ReviewTarget = targetType === "baseBranch" ? { type: "baseBranch", label, branch: returnedBranch || branch || "", paths } : { type: "uncommittedChanges", label, paths };
      const run: ReviewRun = {
        id: createFrontendId(),
        threadId,
        workspaceId: session.inputs.workspace.id,
        target,
        status: "queued",
        createdAtMs: Date.now(),
        completedAtMs: null,
        source: "zazavaStructuredReview",
        summary: "",
        rawMessageId: null,
        rawOutput: "",
        rawOutputTruncated: false,
        diff: diff.slice(0, MAX_REVIEW_DIFF),
        diffTruncated: Number(prepared.totalBytes) > Number(prepared.maxBytes) || diff.length > MAX_REVIEW_DIFF,
        error: null,
        findings: [],
      };
      this.setRuns([run, ...this.store.getState().reviewRuns]);
      const message = this.plainMessage(buildReviewPrompt({ label, diff, instructions }), `/review ${label}`, { reviewRunId: run.id });
      if (message === null) throw new Error("review message could not be prepared");
      this.closePanel("review");
      this.road.submit(message);
    } catch (error) {
      session.pushSystemMessage(this.texts.reviewStartFailed(errorText(error)));
    } finally {
      this.setReview({ starting: false });
    }
  }

  private onSendOutcome(prepared: PreparedMessage, outcome: { ok: true } | { ok: false; error: string }): void {
    const runId = prepared.reviewRunId;
    if (!runId) return;
    if (outcome.ok) {
      this.pendingReviewRunId = runId;
      this.updateRun(runId, { status: "running", error: null });
    } else {
      if (this.pendingReviewRunId === runId) this.pendingReviewRunId = null;
      this.updateRun(runId, { status: "failed", completedAtMs: Date.now(), error: `Failed to start review: ${outcome.error}` });
    }
  }

  private onReplyCompleted(info: { threadId: string | null }): void {
    const runId = this.pendingReviewRunId;
    if (runId === null) return;
    const run = this.store.getState().reviewRuns.find((entry) => entry.id === runId);
    if (!run || (info.threadId !== null && info.threadId !== run.threadId)) return;
    const messages = this.session.store.getState().messages;
    const reply = [...messages].reverse().find((message) => message.role === "assistant" && message.content.trim() !== "");
    if (!reply) return;
    this.pendingReviewRunId = null;
    const parsed = parseStructuredReview(reply.content, run.id, reply.id, run.target.paths);
    const raw = { rawMessageId: reply.id, rawOutput: reply.content.slice(0, MAX_REVIEW_RAW_OUTPUT), rawOutputTruncated: reply.content.length > MAX_REVIEW_RAW_OUTPUT, completedAtMs: Date.now() };
    if (parsed.ok) {
      this.updateRun(run.id, { ...raw, status: "completed", summary: parsed.summary, findings: parsed.findings, error: null });
    } else {
      const error = this.texts.reviewParseFailed(parsed.reason);
      this.updateRun(run.id, { ...raw, status: "failed", findings: [], error });
      this.session.pushSystemMessage(error);
    }
  }
}
