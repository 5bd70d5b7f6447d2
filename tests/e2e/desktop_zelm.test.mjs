// The desktop program and its `zelm` sidecar, driven through the command
// bridge of the main window.
//
// With the real sidecar (found beside the program, as an installation has
// it): a chat-completions supplier on the fake supplier is tested end to end
// through the sidecar, live calls included, and the outcome shows in the
// diagnostics and the request logs; and a workspace whose provider uses that
// supplier connects through the sidecar (started by itself, autoStart on),
// the real agent runs a turn that ends with the fake supplier's answer, and
// no token shows on the agent's command line.
//
// With the supervisor tests' stand-in (desktop/zelm_client/tests/
// fake_zelm_sidecar.py, through ZAZAVA_ZELM_BIN): the program's exit stops
// the sidecar gracefully when it obeys the shutdown request, and by a kill
// after the wait when it does not.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import {
  alive,
  bridgePage,
  invoke,
  makeHome,
  readJsonLines,
  startDesktop,
  startFakeSupplier,
  storeDocuments,
  waitFor,
} from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const FAKE_SIDECAR = join(repoRoot, "desktop", "zelm_client", "tests", "fake_zelm_sidecar.py");
const UPSTREAM_TOKEN = "upstream-secret-e2e";
const CODEX = join(repoRoot, ".deps", "codex", "node_modules", ".bin", "codex");

/** The chat supplier as the supplier store keeps it. */
function chatSupplier(baseUrl) {
  return {
    id: "chat",
    name: "Chat Supplier",
    baseUrl,
    wireApi: "chat/completions",
    requiresDadezeAuth: true,
    experimentalBearerToken: UPSTREAM_TOKEN,
    createdAt: 1,
    updatedAt: 1,
  };
}

/** Processes (command line, environment) whose environment holds `marker`. */
function processesWithEnv(marker) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, "utf8");
      if (!environ.includes(marker)) continue;
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0").join(" ");
      found.push({ cmdline, environ: environ.split("\0") });
    } catch {
      // Gone meanwhile, or not ours.
    }
  }
  return found;
}

/** Ends the program; its sidecar obeyed the shutdown request and was not killed. */
async function expectGracefulExit(desktop) {
  assert.equal(await desktop.stop(), 0);
  const log = desktop.log();
  assert.match(log, /\[Zelm lifecycle\] sidecar stopped during app shutdown/);
  assert.doesNotMatch(log, /killing sidecar/);
}

/** Starts the program, switches Zelm on and starts the sidecar; answers its pid. */
async function runWithSidecar(home, mode) {
  home.env.ZAZAVA_ZELM_BIN = FAKE_SIDECAR;
  home.env.FAKE_ZELM_MODE = mode;
  home.env.FAKE_ZELM_LOG = join(home.root, `sidecar-${mode}.jsonl`);
  const desktop = await startDesktop(home);
  // A failure before the program is handed to the caller must not leave it
  // running: its output pipes would hold this test process until its time-out.
  const browser = await connectOverCdp(desktop.port).catch(async (error) => {
    await desktop.kill();
    throw error;
  });
  try {
    const page = await bridgePage(browser);
    const stopped = await invoke(page, "get_zelm_runtime_status");
    assert.equal(stopped.phase, "stopped");
    const saved = await invoke(page, "update_zelm_store", { store: { runtime: { enabled: true }, updatedAt: 5 } });
    assert.equal(saved.runtime.enabled, true);
    assert.ok(saved.updatedAt > 5, "the store is stamped when it is saved");

    const running = await invoke(page, "ensure_zelm_sidecar");
    assert.equal(running.phase, "running");
    assert.equal(running.binarySource, "env-bin");
    assert.equal(running.baseUrl, `http://127.0.0.1:${running.port}`);
    assert.ok(alive(running.pid));
    const diagnostics = await invoke(page, "get_zelm_diagnostics");
    assert.equal(diagnostics.runtime.pid, running.pid);
    assert.equal(diagnostics.redactionEnabled, true);
    assert.deepEqual(await invoke(page, "list_zelm_request_logs", { limit: 5 }), { items: [], total: 0 });
    return { desktop, pid: running.pid, requests: home.env.FAKE_ZELM_LOG };
  } catch (error) {
    await desktop.kill();
    throw error;
  } finally {
    await browser.close().catch(() => undefined);
  }
}

describe("desktop program with its zelm sidecar", () => {
  const homes = [];
  after(() => homes.forEach((home) => home.remove()));

  it("tests a chat-completions supplier end to end through the real sidecar", async () => {
    const home = makeHome();
    homes.push(home);
    const supplier = await startFakeSupplier(home, "fake_chat_supplier.py", [{ kind: "text", text: "zelm-ok" }], UPSTREAM_TOKEN);
    try {
      const first = await startDesktop(home);
      assert.equal(await first.stop(), 0);
      storeDocuments(home.dataDir, {
        supplier_store: {
          suppliers: [chatSupplier(supplier.baseUrl)],
        },
        zelm_store: {
          runtime: { enabled: true },
          suppliers: [{ supplierId: "chat", providerType: "deepseek", enabled: true, model: "deepseek-v4-pro" }],
        },
      });

      const desktop = await startDesktop(home);
      const browser = await connectOverCdp(desktop.port);
      try {
        const page = await bridgePage(browser);
        const result = await invoke(page, "test_zelm_supplier", { request: { supplierId: "chat", includeLive: true } });
        assert.deepEqual(
          result.checks.map((check) => `${check.name} ${check.status}`),
          [
            "runtime pass",
            "target registration pass",
            "capability resolver pass",
            "Responses text adapter pass",
            "Tool adapter pass",
            "unsupported multimodal policy pass",
            "Live upstream text pass",
            "Live upstream image skipped",
          ],
        );
        assert.equal(result.status, "pass");
        assert.equal(result.runtime.phase, "running");
        assert.equal(result.runtime.binarySource, "bundled");
        assert.equal(result.runtime.targetCount, 1);
        assert.ok(!JSON.stringify(result).includes(UPSTREAM_TOKEN), "the supplier's token stays out of the answer");

        const diagnostics = await invoke(page, "get_zelm_diagnostics");
        const summary = diagnostics.suppliers.find((entry) => entry.supplierId === "chat");
        assert.equal(summary.status, "configured");
        assert.equal(summary.verifiedStatus, "pass");
        assert.equal(summary.verifiedLive, true);
        assert.equal(summary.hasToken, true);
        const logs = await invoke(page, "list_zelm_request_logs", {});
        assert.ok(logs.total >= 1);
        assert.equal(logs.items[0].targetId, result.targetId);
      } finally {
        await browser.close().catch(() => undefined);
      }
      await expectGracefulExit(desktop);
    } finally {
      supplier.stop();
    }
  });

  it("runs a workspace's turn through the sidecar with the supplier's answer", async () => {
    const home = makeHome();
    homes.push(home);
    // The agent's own folders, away from the user's.
    for (const [name, folder] of [
      ["HOME", "home"],
      ["CODEX_HOME", "codex-home"],
    ]) {
      mkdirSync(join(home.root, folder));
      home.env[name] = join(home.root, folder);
    }
    const workspace = join(home.root, "workspace");
    mkdirSync(workspace);
    const supplier = await startFakeSupplier(
      home,
      "fake_chat_supplier.py",
      [{ kind: "deltas", deltas: ["Hello from ", "the chat-only supplier"] }],
      UPSTREAM_TOKEN,
    );
    try {
      const first = await startDesktop(home);
      assert.equal(await first.stop(), 0);
      storeDocuments(home.dataDir, {
        provider_store: {
          providers: [{ id: "p1", name: "Chat Provider", model: "fake-model", defaultSupplierId: "chat", createdAt: 1 }],
          activeId: "p1",
        },
        supplier_store: { suppliers: [chatSupplier(supplier.baseUrl)] },
        zelm_store: {
          runtime: { enabled: true, autoStart: true },
          suppliers: [{ supplierId: "chat", providerType: "custom", enabled: true }],
        },
      });

      const desktop = await startDesktop(home);
      const browser = await connectOverCdp(desktop.port);
      try {
        const page = await bridgePage(browser);
        await page.evaluate(() => {
          window.__agentEvents = [];
          return window.__ZAZAVA__.event.listen("zazava://app-server-event", (event) =>
            window.__agentEvents.push(event.payload.message),
          );
        });
        assert.equal((await invoke(page, "get_zelm_runtime_status")).phase, "stopped");

        // Adding the workspace connects it: the sidecar starts, the target is
        // registered and the agent is launched on the target's route.
        const added = await invoke(page, "add_workspace", { path: workspace, codexBin: CODEX, profileId: "p1" });
        assert.equal(added.connected, true);
        const running = await invoke(page, "get_zelm_runtime_status");
        assert.equal(running.phase, "running");
        assert.equal(running.binarySource, "bundled");
        assert.equal(running.targetCount, 1);

        const agents = processesWithEnv(`CODEX_HOME=${home.env.CODEX_HOME}`).filter((entry) =>
          entry.cmdline.includes("app-server"),
        );
        assert.ok(agents.length > 0, "the agent runs");
        for (const agent of agents) {
          assert.match(agent.cmdline, /\/zazava\/supplier-chat__provider-p1__[0-9a-f]{16}\/v1/);
          assert.doesNotMatch(agent.cmdline, /experimental_bearer_token/);
          assert.ok(!agent.cmdline.includes(UPSTREAM_TOKEN), "the supplier's token stays with the sidecar");
          assert.ok(!agent.environ.some((variable) => variable.includes(UPSTREAM_TOKEN)));
          assert.ok(
            agent.environ.some((variable) => variable.startsWith("ZAZAVA_PROVIDER_TOKEN_")),
            "the target's token reaches the agent in its environment",
          );
        }

        const thread = await invoke(page, "start_thread", { workspaceId: added.id, profileId: "p1" });
        const threadId = thread.result.thread.id;
        await invoke(page, "send_user_message", { workspaceId: added.id, threadId, text: "hi", profileId: "p1" });
        const ofThread = async (method) =>
          (await page.evaluate(() => window.__agentEvents)).filter(
            (message) => message.method === method && message.params?.threadId === threadId,
          );
        const completed = await waitFor(async () => (await ofThread("turn/completed"))[0], {
          timeout: 90_000,
          what: "the turn's end",
        });
        assert.equal(completed.params.turn.status, "completed");
        const answer = (await ofThread("item/agentMessage/delta")).map((message) => message.params.delta).join("");
        assert.equal(answer, "Hello from the chat-only supplier");
        const logs = await invoke(page, "list_zelm_request_logs", {});
        assert.match(logs.items[0].targetId, /^supplier-chat__provider-p1__/);
      } finally {
        await browser.close().catch(() => undefined);
      }
      await expectGracefulExit(desktop);
    } finally {
      supplier.stop();
    }
  });

  it("asks the sidecar to shut down at exit, and it ends by itself", async () => {
    const home = makeHome();
    homes.push(home);
    const { desktop, pid, requests } = await runWithSidecar(home, "healthy");
    await expectGracefulExit(desktop);
    assert.ok(readJsonLines(requests).some((request) => request.method === "POST" && request.path === "/zazava/admin/shutdown"));
    assert.equal(alive(pid), false);
  });

  it("kills a sidecar that ignores the shutdown request once the wait runs out", async () => {
    const home = makeHome();
    homes.push(home);
    const { desktop, pid } = await runWithSidecar(home, "ignore-shutdown");
    assert.equal(await desktop.stop(), 0);
    const log = desktop.log();
    const timedOut = log.indexOf("[Zelm lifecycle] graceful shutdown timed out; killing sidecar");
    assert.ok(timedOut >= 0, log);
    assert.ok(log.indexOf("[Zelm lifecycle] sidecar stopped during app shutdown", timedOut) > timedOut);
    assert.equal(alive(pid), false);
  });
});
