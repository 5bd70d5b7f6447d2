// A detached session of the desktop program, driven through the command
// bridge of its main window. The session's `codex app-server` child lives in
// the workspace session broker (the program's own executable in its broker
// role), so it outlasts the window page that opened it: re-attaching finds
// the same agent, which completes a second turn. The broker belongs to the
// program, though: once the program is killed with SIGKILL, the broker and
// its agent end too. A restarted program starts a fresh broker, resumes the
// thread from its rollout and completes a third turn on it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import {
  alive,
  bridgePage,
  codexProgram,
  invoke,
  makeHome,
  parentPid,
  prepareAgentHome,
  processStartTime,
  startDesktop,
  startFakeSupplier,
  storeFakeProvider,
  waitFor,
} from "./desktop_program.mjs";

const MODEL_TOKEN = "detached-e2e-model-token-4711";
const SESSION_KEY = "detached::tab::e2e";
// Far beyond the owner watchdog's two seconds: only a broker that stays is caught.
const END_WITH_PROGRAM_MS = 20_000;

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

/** Waits until none of `processes` runs any more. */
async function waitForEnd(home, processes, what) {
  await waitFor(() => Object.values(processes).every((one) => !running(one)), {
    timeout: END_WITH_PROGRAM_MS,
    what,
  }).catch((error) => {
    throw new Error(`${error.message}\n${brokerLog(home)}`);
  });
}

/** Runs `body` with the main window's page of a freshly started program; kills the program after it. */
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
  it("outlasts its window, ends with the program, and resumes in a restarted one", async () => {
    const home = makeHome();
    const workspaceDir = prepareAgentHome(home);
    const model = await startFakeSupplier(
      home,
      "fake_responses_server.py",
      [
        { kind: "text", text: "first answer" },
        { kind: "text", text: "second answer" },
        { kind: "text", text: "third answer" },
      ],
      MODEL_TOKEN,
    );
    const seen = [];
    try {
      // A first run makes the stores; the model's provider goes in while no program runs.
      await storeFakeProvider(home, model.baseUrl, MODEL_TOKEN);

      let first;
      const { route, threadId } = await withDesktop(home, async (page, desktop) => {
        const workspace = await invoke(page, "add_workspace", { path: workspaceDir, codexBin: codex });
        const route = { workspaceId: workspace.id, profileId: "fake", sessionProfileId: SESSION_KEY };
        const started = await invoke(page, "start_thread", { ...route, accessMode: "read-only" });
        const threadId = started.result.thread.id;
        assert.equal(await runTurn(page, route, threadId, "first"), "first answer");
        first = await brokerAndAgent(page);
        seen.push(first);
        // The program starts the broker under a job supervisor of its own.
        assert.equal(parentPid(parentPid(first.broker.pid)), desktop.pid, "the program started the broker");

        // The window's page that opened the session goes away with its tasks
        // and comes back (this build's only window: closing it ends the program).
        await page.reload();
        await page.waitForFunction(() => window.__ZAZAVA_INTERNALS__ !== undefined, null, { timeout: 20_000 });
        await recordEvents(page);
        await invoke(page, "connect_workspace", {
          id: route.workspaceId,
          profileId: route.profileId,
          sessionProfileId: SESSION_KEY,
        });
        assert.deepEqual(await brokerAndAgent(page), first, "the same broker and agent are still there");
        assert.equal(await runTurn(page, route, threadId, "second"), "second answer");
        assert.deepEqual(await brokerAndAgent(page), first, "the same agent served the second turn");
        return { route, threadId };
      });

      // The program was killed without a word: its broker and the agent went with it.
      await waitForEnd(home, first, "the end of the killed program's broker and agent");

      // A restarted program starts a fresh broker and resumes the thread from its rollout.
      const second = await withDesktop(home, async (page) => {
        // As the front end does for the tab it shows again.
        await invoke(page, "connect_workspace", {
          id: route.workspaceId,
          profileId: route.profileId,
          sessionProfileId: SESSION_KEY,
        });
        const resumed = await invoke(page, "resume_thread", { ...route, threadId });
        assert.equal(resumed.result.thread.id, threadId, JSON.stringify(resumed));
        const turns = await invoke(page, "list_thread_turns", { ...route, threadId });
        assert.equal(turns.result.data.length, 2, JSON.stringify(turns));
        assert.equal(await runTurn(page, route, threadId, "third"), "third answer");
        const fresh = await brokerAndAgent(page);
        seen.push(fresh);
        assert.notDeepEqual(fresh.broker, first.broker, "a new broker");
        assert.notDeepEqual(fresh.agent, first.agent, "a new agent");
        return fresh;
      });
      await waitForEnd(home, second, "the end of the restarted program's broker and agent");

      const stored = execFileSync(
        "sqlite3",
        [join(home.dataDir, "app-state.sqlite"), "SELECT status FROM thread_turn_telemetry ORDER BY started_at_ms"],
        { encoding: "utf8" },
      );
      assert.deepEqual(stored.trim().split("\n"), ["completed", "completed", "completed"], "the brokers stored every turn");
    } finally {
      model.stop();
      for (const { pid, startTime } of seen.flatMap(Object.values)) {
        if (alive(pid, startTime)) process.kill(pid, "SIGKILL");
      }
      home.remove();
    }
  });
});
