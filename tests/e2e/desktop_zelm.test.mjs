// The desktop program and its `zelm` sidecar, driven through the command
// bridge of the main window: the Zelm store is switched on, the sidecar is
// started and reported running, and the program's exit stops it: gracefully
// when it obeys the shutdown request, by a kill after the wait when it does
// not. The sidecar here is the supervisor tests' stand-in
// (desktop/zelm_client/tests/fake_zelm_sidecar.py), found through
// ZAZAVA_ZELM_BIN as the desktop finds any sidecar executable.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import { makeHome, startDesktop, waitFor } from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const FAKE_SIDECAR = join(repoRoot, "desktop", "zelm_client", "tests", "fake_zelm_sidecar.py");

async function bridgePage(browser) {
  const page = await waitFor(
    () => browser.contexts().flatMap((context) => context.pages()).find((candidate) => candidate.url().includes("#label=main&")),
    { what: "the main window's page" },
  );
  await page.waitForFunction(() => window.__ZAZAVA_INTERNALS__ !== undefined, null, { timeout: 20_000 });
  return page;
}

function invoke(page, command, args = {}) {
  return page.evaluate(([cmd, payload]) => window.__ZAZAVA_INTERNALS__.invoke(cmd, payload), [command, args]);
}

function alive(pid) {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  // A zombie still answers signal 0; it has ended all the same.
  const stat = existsSync(`/proc/${pid}/stat`) ? readFileSync(`/proc/${pid}/stat`, "utf8") : "";
  return !/\) Z /.test(stat);
}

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
