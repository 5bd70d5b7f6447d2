// A scripted stand-in for the native side of the bridge, for end-to-end tests
// of the front end before the real program is at hand. It speaks the bridge
// protocol on ws://HOST/bridge (the same socket the desktop program serves),
// keeps a small world of workspaces, threads and turns, and emits the agent's
// app-server events with journal sequence numbers the way the program does.
// Tests script the agent's behaviour per sent message.
import { basename } from "node:path";
import { WebSocketServer } from "ws";

const EVENT = "zazava://app-server-event";

export class FakeNative {
  constructor({ token, workspacePath, settings = {} }) {
    this.token = token;
    this.workspacePath = workspacePath;
    this.settings = { rememberOpenTabs: true, appLanguage: "en-US", onboardingVersion: 1, firstProjectPromptVersion: 1, ...settings };
    this.workspaces = [];
    this.threads = new Map(); // threadId -> { id, workspaceId, name, preview, turns: [], updatedAt }
    this.journal = [];
    this.seq = 0;
    this.sockets = new Set();
    this.calls = [];
    this.tabsState = { activeTabId: null, tabs: [], updatedAt: null };
    this.threadCache = { entries: [] };
    this.scenario = null;
    this.nextId = 1;
    this.waiters = [];
  }

  /** Serves the bridge on the HTTP server's upgrade requests to /bridge. */
  attach(server) {
    const wss = new WebSocketServer({ noServer: true });
    server.on("upgrade", (request, socket, head) => {
      const url = new URL(request.url ?? "/", "http://127.0.0.1");
      if (url.pathname !== "/bridge" || url.searchParams.get("token") !== this.token) {
        socket.destroy();
        return;
      }
      wss.handleUpgrade(request, socket, head, (ws) => this.accept(ws));
    });
    this.wss = wss;
  }

  close() {
    for (const client of this.sockets) client.ws.terminate();
    this.wss?.close();
  }

  accept(ws) {
    const client = { ws, listening: new Set() };
    this.sockets.add(client);
    ws.on("close", () => this.sockets.delete(client));
    ws.on("message", async (data) => {
      const message = JSON.parse(String(data));
      try {
        const ok = await this.handle(client, message.cmd, message.args ?? {});
        ws.send(JSON.stringify({ id: message.id, ok: ok ?? null }));
      } catch (error) {
        ws.send(JSON.stringify({ id: message.id, err: error instanceof Error ? error.message : String(error) }));
      }
    });
  }

  id(prefix) {
    return `${prefix}-${this.nextId++}`;
  }

  /** Resolves when a call of the command arrives (or has arrived) whose args pass the test. */
  waitForCall(cmd, test = () => true, timeout = 10_000) {
    const found = this.calls.find((call) => call.cmd === cmd && test(call.args));
    if (found) return Promise.resolve(found.args);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${cmd} call within ${timeout} ms`)), timeout);
      this.waiters.push({ cmd, test, resolve: (args) => (clearTimeout(timer), resolve(args)) });
    });
  }

  callsOf(cmd) {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  emitAgentEvent(workspaceId, profileId, message, { journal = true } = {}) {
    const event = { workspaceId, profileId, seq: null, emittedAtMs: Date.now(), message };
    if (journal) {
      event.seq = ++this.seq;
      this.journal.push(event);
    }
    for (const client of this.sockets) {
      if (client.listening.has(EVENT)) client.ws.send(JSON.stringify({ event: EVENT, payload: event }));
    }
  }

  workspaceRecord(workspace) {
    return { ...workspace, connectedProfileIds: [...workspace.connectedProfileIds] };
  }

  threadSummary(thread) {
    return {
      id: thread.id,
      name: thread.name,
      preview: thread.preview,
      cwd: this.workspacePath,
      updatedAt: Math.floor(thread.updatedAt / 1000),
      createdAt: Math.floor(thread.createdAt / 1000),
      messageCount: thread.turns.reduce((count, turn) => count + turn.items.filter((item) => item.type !== "reasoning").length, 0),
      userMessageCount: thread.turns.length,
    };
  }

  async handle(client, cmd, args) {
    this.calls.push({ cmd, args });
    for (const waiter of [...this.waiters]) {
      if (waiter.cmd === cmd && waiter.test(args)) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        waiter.resolve(args);
      }
    }
    switch (cmd) {
      case "plugin:event|listen":
        client.listening.add(args.event);
        return null;
      case "plugin:event|unlisten":
        client.listening.delete(args.event);
        return null;
      case "get_boot_info":
        return { runtime: "zazava-desktop", shell: "fake", version: "0.1.14", platform: "linux" };
      case "get_window_context":
        return { id: "main", kind: "main", tabId: null };
      case "get_window_layout_store":
        return { version: 1, windows: [] };
      case "get_system_locale":
        return this.settings.appLanguage === "zh-CN" ? "zh-CN" : "en-US";
      case "get_app_settings":
        return this.settings;
      case "update_app_settings":
        this.settings = { ...this.settings, ...args.settings };
        return this.settings;
      case "get_zelm_store":
        return { runtime: { enabled: false, autoStart: false } };
      case "get_zelm_runtime_status":
        return { enabled: false, phase: "stopped" };
      case "get_mobile_gateway_status":
        return { autoStartEnabled: false, phase: "stopped" };
      case "list_workspaces":
        return this.workspaces.map((workspace) => this.workspaceRecord(workspace));
      case "plugin:dialog|open":
        return this.workspacePath;
      case "add_workspace": {
        const workspace = {
          id: this.id("ws"),
          name: basename(args.path),
          path: args.path,
          createdAt: Math.floor(Date.now() / 1000),
          pinned: false,
          internal: false,
          connected: false,
          connectedProfileIds: [],
          pinnedThreadIds: [],
        };
        this.workspaces.push(workspace);
        return this.workspaceRecord(workspace);
      }
      case "connect_workspace":
      case "reconnect_workspace": {
        const workspace = this.workspaces.find((entry) => entry.id === args.id);
        if (!workspace) throw new Error(`workspace not found: ${args.id}`);
        if (!workspace.connectedProfileIds.includes(args.sessionProfileId)) workspace.connectedProfileIds.push(args.sessionProfileId);
        workspace.connected = true;
        return this.workspaceRecord(workspace);
      }
      case "disconnect_workspace":
        return null;
      case "get_provider_store":
        return { providers: [], activeId: null };
      case "get_supplier_store":
        return { suppliers: [] };
      case "get_thread_access_store":
        return { entries: [] };
      case "get_thread_routing_store":
        return { routes: [] };
      case "get_thread_list_cache":
        return this.threadCache;
      case "update_thread_list_cache":
        this.threadCache = args.store;
        return this.threadCache;
      case "list_threads": {
        const data = [...this.threads.values()].filter((thread) => thread.workspaceId === args.workspaceId).map((thread) => this.threadSummary(thread));
        return { result: { data, nextCursor: null } };
      }
      case "get_persisted_chat_tabs_state":
        return this.tabsState;
      case "sync_runtime_chat_tabs_state":
        this.tabsState = args.nextState;
        return this.tabsState;
      case "clear_persisted_chat_tabs_state":
        this.tabsState = { activeTabId: null, tabs: [], updatedAt: null };
        return this.tabsState;
      case "get_app_server_event_journal_cursor":
        return { latestSeq: this.seq };
      case "read_app_server_event_journal": {
        const threadIds = new Set(args.threadIds ?? [args.threadId]);
        const after = args.afterSeq ?? 0;
        const events = this.journal.filter(
          (event) => event.seq > after && event.workspaceId === args.workspaceId && threadIds.has(event.message.params?.threadId),
        );
        return { events, latestSeq: this.seq };
      }
      case "start_thread": {
        const thread = { id: this.id("thr"), workspaceId: args.workspaceId, name: null, preview: null, turns: [], createdAt: Date.now(), updatedAt: Date.now() };
        this.threads.set(thread.id, thread);
        return { result: { thread: { id: thread.id, historyMode: "legacy", turns: [] } } };
      }
      case "resume_thread": {
        const thread = this.threads.get(args.threadId);
        if (!thread) throw new Error(`thread not found: ${args.threadId}`);
        const data = [...thread.turns].reverse().map((turn) => ({ ...turn, itemsView: "full" }));
        return {
          result: {
            thread: { id: thread.id, name: thread.name, preview: thread.preview, historyMode: "legacy", turns: [] },
            initialTurnsPage: { data, nextCursor: null, backwardsCursor: null },
            turnsBackwardsCursor: null,
            itemsBackwardsCursor: null,
          },
        };
      }
      case "list_thread_turns": {
        const thread = this.threads.get(args.threadId);
        const turns = thread ? [...thread.turns] : [];
        const ordered = args.sortDirection === "asc" ? turns : turns.reverse();
        return { result: { data: ordered.slice(0, args.limit ?? 25).map((turn) => ({ ...turn, itemsView: "full" })), nextCursor: null, backwardsCursor: null } };
      }
      case "send_user_message":
        return this.startTurn(args);
      case "turn_steer":
        this.scenario?.onSteer?.(args, this);
        return { result: { turnId: args.turnId } };
      case "turn_interrupt":
        this.finishTurn(args.threadId, args.turnId, "interrupted");
        return { result: {} };
      case "respond_to_server_request":
        this.scenario?.onRespond?.(args, this);
        return { result: {} };
      case "list_workspace_files":
        return ["README.md", "src/main.ts"];
      case "read_workspace_file":
        return { content: `# Demo\nfile ${args.path}`, truncated: false };
      case "take_pending_workspace_open_paths":
      case "take_pending_config_import_urls":
      case "list_open_workspace_targets":
        return [];
      default:
        return null;
    }
  }

  profileOf(args) {
    return args.sessionProfileId;
  }

  startTurn(args) {
    const thread = this.threads.get(args.threadId);
    if (!thread) throw new Error(`thread not found: ${args.threadId}`);
    const turnId = this.id("turn");
    const userItem = { type: "userMessage", id: this.id("item"), content: [{ type: "text", text: args.text, text_elements: [] }] };
    const turn = { id: turnId, items: [userItem], status: "inProgress", error: null, startedAt: Math.floor(Date.now() / 1000), completedAt: null, durationMs: null };
    thread.turns.push(turn);
    thread.preview ??= args.text;
    thread.updatedAt = Date.now();
    const context = { workspaceId: args.workspaceId, profileId: this.profileOf(args), threadId: thread.id, turnId };
    this.turns ??= new Map();
    this.turns.set(turnId, context);
    setTimeout(() => {
      this.emit(context, "turn/started", { turn: { id: turnId, threadId: thread.id } });
      const script = this.scenario?.onSend?.(args, context, this);
      if (script === undefined) this.reply(context, "Done.");
    }, 30);
    return { result: { turn: { id: turnId } } };
  }

  emit(context, method, params, options) {
    this.emitAgentEvent(context.workspaceId, context.profileId, { method, params: { threadId: context.threadId, turnId: context.turnId, ...params } }, options);
  }

  /** Streams an assistant reply in chunks, then completes the item (and the turn unless held). */
  reply(context, text, { hold = false, chunk = 12, delayMs = 15 } = {}) {
    const itemId = this.id("item");
    const pieces = [];
    for (let index = 0; index < text.length; index += chunk) pieces.push(text.slice(index, index + chunk));
    return new Promise((resolve) => {
      let index = 0;
      const step = () => {
        if (index < pieces.length) {
          this.emit(context, "item/agentMessage/delta", { itemId, delta: pieces[index++] });
          setTimeout(step, delayMs);
          return;
        }
        const item = { type: "agentMessage", id: itemId, text, phase: "final_answer" };
        this.turnOf(context).items.push(item);
        this.emit(context, "item/completed", { item });
        if (!hold) this.finishTurn(context.threadId, context.turnId, "completed");
        resolve();
      };
      step();
    });
  }

  turnOf(context) {
    return this.threads.get(context.threadId).turns.find((turn) => turn.id === context.turnId);
  }

  finishTurn(threadId, turnId, status) {
    const context = this.turns?.get(turnId);
    if (!context) return;
    const turn = this.turnOf(context);
    if (turn.status !== "inProgress") return;
    turn.status = status;
    turn.completedAt = Math.floor(Date.now() / 1000);
    this.emit(context, "turn/completed", { turn: { id: turnId, threadId, status } });
  }
}
