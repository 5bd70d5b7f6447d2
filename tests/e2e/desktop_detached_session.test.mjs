// A detached session of the desktop program, driven through the command
// bridge of its main window: the session's `codex app-server` child lives in
// the workspace session broker (the program's own executable in its broker
// role), so it keeps running when the program is killed with SIGKILL; the
// restarted program re-attaches to that same child, reads the thread and
// completes a turn against the fake model; once no program uses the broker
// any more, it ends itself and its child after the idle time-out, set short
// through ZAZAVA_SESSION_BROKER_IDLE_TIMEOUT_MS.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import {
  alive,
  bridgePage,
  invoke,
  makeHome,
  processStartTime,
  startDesktop,
  startFakeSupplier,
  storeDocuments,
  waitFor,
} from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const MODEL_TOKEN = "detached-e2e-model-token-4711";
const SESSION_KEY = "detached::tab::e2e";
// Long enough for the restarted program to come up and reach the broker
// before an unused broker gives up, short enough to watch it give up.
const IDLE_TIMEOUT_MS = 45_000;

function codexProgram() {
  const pinned = join(repoRoot, ".deps", "codex", "node_modules", ".bin", "codex");
  if (existsSync(pinned)) return pinned;
  const found = (process.env.PATH ?? "").split(":").map((dir) => join(dir, "codex"));
  return found.find((candidate) => existsSync(candidate)) ?? null;
}

/** Gathers the page's agent events and telemetry notices from now on. */
async function recordEvents(page) {
  await page.evaluate(async () => {
    window.__e2eEvents = [];
    for (const name of ["zazava://app-server-event", "zazava://thread-telemetry-updated"]) {
      await window.__ZAZAVA__.event.listen(name, (event) => window.__e2eEvents.push({ name, payload: event.payload }));
    }
  });
}

function recordedEvents(page) {
  return page.evaluate(() => window.__e2eEvents);
}

/** Sends a message into the thread and waits for its turn to complete; the agent's text. */
async function runTurn(page, route, threadId, text) {
  const seen = (await recordedEvents(page)).length;
  const started = await invoke(page, "send_user_message", { ...route, threadId, text });
  const turnId = started.result.turn.id;
  const events = await waitFor(
    async () => {
      const recorded = (await recordedEvents(page)).slice(seen);
      const done = recorded.some(
        ({ name, payload }) => name === "zazava://thread-telemetry-updated" && payload.turnId === turnId,
      );
      return done ? recorded : null;
    },
    { timeout: 120_000, what: `the telemetry of turn ${turnId}` },
  );
  // The thread's messages (the workspace's attached session may speak meanwhile).
  const messages = events
    .filter(({ name, payload }) => name === "zazava://app-server-event" && payload.message.params?.threadId === threadId)
    .map(({ payload }) => payload);
  for (const message of messages) {
    assert.equal(message.sessionKey, `${route.workspaceId}::${SESSION_KEY}`, "events carry the desktop's session key");
  }
  const completed = messages.find(
    ({ message }) => message.method === "turn/completed" && message.params.turn.id === turnId,
  );
  assert.ok(completed, "the turn's completion reaches the front end before its telemetry");
  assert.equal(completed.message.params.turn.status, "completed");
  return messages
    .filter(({ message }) => message.method === "item/agentMessage/delta" && message.params.turnId === turnId)
    .map(({ message }) => message.params.delta)
    .join("");
}

/**
 * The broker and the session's agent as the diagnostics show them: each a
 * pid with its start time (the machine hands out pids again under load).
 */
async function brokerAndAgent(page) {
  const diagnostics = await invoke(page, "get_detached_workspace_diagnostics");
  assert.equal(diagnostics.brokerReachable, true);
  const row = diagnostics.sessions.find((session) => session.sessionKey === SESSION_KEY);
  assert.ok(row, JSON.stringify(diagnostics));
  assert.equal(row.childAlive, true);
  const identify = (pid) => ({ pid, startTime: processStartTime(pid) });
  return { broker: identify(diagnostics.brokerPid), agent: identify(row.childPid) };
}

const running = ({ pid, startTime }) => alive(pid, startTime);

function brokerLog(home) {
  const file = join(home.logDir, "workspace-session-broker.log");
  return existsSync(file) ? readFileSync(file, "utf8") : "(no broker log)";
}

/** Runs `body` with the main window's page of a freshly started program. */
async function withDesktop(home, body) {
  const desktop = await startDesktop(home);
  const browser = await connectOverCdp(desktop.port);
  try {
    const page = await bridgePage(browser);
    await recordEvents(page);
    return await body(page, desktop);
  } finally {
    await browser.close().catch(() => undefined);
    await desktop.kill();
  }
}

const codex = codexProgram();

describe("a detached session of the desktop program", { skip: codex ? false : "codex is not installed (scripts/setup)" }, () => {
  it("keeps its agent across a killed program, re-attaches, and ends with its broker", async () => {
    const home = makeHome();
    const workspaceDir = join(home.root, "workspace");
    for (const folder of [workspaceDir, join(home.root, "codex-home"), join(home.root, "home")]) {
      mkdirSync(folder, { recursive: true });
    }
    // The agent's own folders, and the broker's idle rule made short.
    home.env.CODEX_HOME = join(home.root, "codex-home");
    home.env.HOME = join(home.root, "home");
    home.env.ZAZAVA_SESSION_BROKER_IDLE_TIMEOUT_MS = String(IDLE_TIMEOUT_MS);
    home.env.ZAZAVA_SESSION_BROKER_IDLE_POLL_MS = "200";
    delete home.env.ZAZAVA_OWNER_PID;
    delete home.env.ZAZAVA_OWNER_EXE;
    const model = await startFakeSupplier(
      home,
      "fake_responses_server.py",
      [
        { kind: "text", text: "first answer" },
        { kind: "text", text: "second answer" },
      ],
      MODEL_TOKEN,
    );
    let processes = {};
    try {
      // A first run makes the stores; the model's provider goes in while no program runs.
      const setup = await startDesktop(home);
      assert.equal(await setup.stop(), 0);
      storeDocuments(home.dataDir, {
        supplier_store: {
          suppliers: [
            {
              id: "local",
              name: "Local model",
              baseUrl: model.baseUrl,
              wireApi: "responses",
              requiresDadezeAuth: false,
              experimentalBearerToken: MODEL_TOKEN,
              createdAt: 1,
              updatedAt: 1,
            },
          ],
        },
        provider_store: {
          providers: [{ id: "fake", name: "Fake", model: "fake-model", defaultSupplierId: "local", createdAt: 1 }],
          activeId: "fake",
        },
      });

      const first = await withDesktop(home, async (page, desktop) => {
        const workspace = await invoke(page, "add_workspace", { path: workspaceDir, codexBin: codex });
        const route = { workspaceId: workspace.id, profileId: "fake", sessionProfileId: SESSION_KEY };
        const started = await invoke(page, "start_thread", { ...route, accessMode: "read-only" });
        const threadId = started.result.thread.id;
        assert.equal(await runTurn(page, route, threadId, "first"), "first answer");
        processes = await brokerAndAgent(page);
        assert.notEqual(processes.broker.pid, desktop.pid);

        // The program dies without a word: the broker and the agent stay.
        await desktop.kill();
        await new Promise((done) => setTimeout(done, 1000));
        assert.ok(running(processes.broker), "the broker outlives the killed program");
        assert.ok(running(processes.agent), "the agent outlives the killed program");
        return { route, threadId };
      });

      // The next program finds the broker and the same agent, reads the thread and goes on with it.
      await withDesktop(home, async (page) => {
        const { route, threadId } = first;
        // As the front end does for the tab it shows again.
        await invoke(page, "connect_workspace", {
          id: route.workspaceId,
          profileId: route.profileId,
          sessionProfileId: SESSION_KEY,
        });
        const turns = await invoke(page, "list_thread_turns", { ...route, threadId });
        assert.equal(turns.result.data.length, 1, JSON.stringify(turns));
        const read = await invoke(page, "read_thread_runtime_status", { ...route, threadId });
        assert.equal(read.result.thread.id, threadId);
        assert.equal(await runTurn(page, route, threadId, "second"), "second answer");
        assert.deepEqual(await brokerAndAgent(page), processes, "the same broker and the same agent served it");
      });

      // No program uses the broker any more: after the idle time-out it ends with its agent.
      await waitFor(() => !running(processes.broker), { timeout: IDLE_TIMEOUT_MS + 45_000, what: "the broker's end" }).catch(
        (error) => {
          throw new Error(`${error.message}\n${brokerLog(home)}`);
        },
      );
      await waitFor(() => !running(processes.agent), { timeout: 15_000, what: "the agent's end" });
      assert.equal(existsSync(join(home.dataDir, "workspace-session-broker.json")), false);
      const stored = execFileSync(
        "sqlite3",
        [join(home.dataDir, "app-state.sqlite"), "SELECT status FROM thread_turn_telemetry ORDER BY started_at_ms"],
        { encoding: "utf8" },
      );
      assert.deepEqual(stored.trim().split("\n"), ["completed", "completed"], "the broker stored both turns");
    } finally {
      model.stop();
      for (const { pid, startTime } of Object.values(processes)) {
        if (alive(pid, startTime)) process.kill(pid, "SIGKILL");
      }
      home.remove();
    }
  });
});
