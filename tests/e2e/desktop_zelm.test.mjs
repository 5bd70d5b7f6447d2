// The desktop program and its `zelm` sidecar, driven through the command
// bridge of the main window.
//
// With the real sidecar (found beside the program, as an installation has
// it): a chat-completions supplier on the fake supplier is tested end to end
// through the sidecar, live calls included, and the outcome shows in the
// diagnostics and the request logs.
//
// With the supervisor tests' stand-in (desktop/zelm_client/tests/
// fake_zelm_sidecar.py, through ZAZAVA_ZELM_BIN): the program's exit stops
// the sidecar gracefully when it obeys the shutdown request, and by a kill
// after the wait when it does not.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import {
  alive,
  bridgePage,
  invoke,
  makeHome,
  startDesktop,
  startFakeSupplier,
  storeDocuments,
} from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const FAKE_SIDECAR = join(repoRoot, "desktop", "zelm_client", "tests", "fake_zelm_sidecar.py");
const UPSTREAM_TOKEN = "upstream-secret-e2e";

function requestsOf(file) {
  return existsSync(file)
    ? readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line))
    : [];
}

/** Starts the program, switches Zelm on and starts the sidecar; answers its pid. */
async function runWithSidecar(home, mode) {
  home.env.ZAZAVA_ZELM_BIN = FAKE_SIDECAR;
  home.env.FAKE_ZELM_MODE = mode;
  home.env.FAKE_ZELM_LOG = join(home.root, `sidecar-${mode}.jsonl`);
  const desktop = await startDesktop(home);
  const browser = await connectOverCdp(desktop.port);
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
          suppliers: [
            {
              id: "chat",
              name: "Chat Supplier",
              baseUrl: `http://127.0.0.1:${supplier.port}/v1`,
              wireApi: "chat/completions",
              requiresDadezeAuth: true,
              experimentalBearerToken: UPSTREAM_TOKEN,
              createdAt: 1,
              updatedAt: 1,
            },
          ],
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
      assert.equal(await desktop.stop(), 0);
      const log = desktop.log();
      assert.match(log, /\[Zelm lifecycle\] sidecar stopped during app shutdown/);
      assert.doesNotMatch(log, /killing sidecar/);
    } finally {
      supplier.stop();
    }
  });

  it("asks the sidecar to shut down at exit, and it ends by itself", async () => {
    const home = makeHome();
    homes.push(home);
    const { desktop, pid, requests } = await runWithSidecar(home, "healthy");
    assert.equal(await desktop.stop(), 0);
    const log = desktop.log();
    assert.match(log, /\[Zelm lifecycle\] sidecar stopped during app shutdown/);
    assert.doesNotMatch(log, /killing sidecar/);
    assert.ok(requestsOf(requests).some((request) => request.method === "POST" && request.path === "/zazava/admin/shutdown"));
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
