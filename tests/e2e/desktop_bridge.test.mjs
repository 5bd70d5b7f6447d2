// The desktop program with its front end, driven through the UI browser's
// explicitly configured debugging port (playwright-core's connectOverCDP):
// the main window starts hidden, shows the splash and then the shell once
// revealed; a setting changed in one window reaches another window as the
// native settings event and outlives a restart; the bridge socket refuses
// callers without the window's own token or from a foreign origin; a page
// shows a local image by its path through the window's file address. The
// program runs with an empty resource folder: its front end is built in.
//
// The program opens one UI window of its own today ("main"); the second
// window is a second browser window the harness opens at the main window's
// address. It runs its own copy of the front end with its own bridge socket,
// so it hears of the change only through the native event.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { connectOverCdp, finishFirstRun } from "../../web/tests/e2e/chromium.mjs";
import { invoke, mainWindowPage, makeHome, startDesktop, waitFor } from "./desktop_program.mjs";

const REVEALED_LINE = "[zazava startup] main window revealed after renderer readiness";
const WEB_DIST = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "web", "dist");

/** Waits for the application shell, showing its texts in `language`. */
async function waitForShell(page, language) {
  await page.getByTestId("app-shell").waitFor({ state: "visible", timeout: 20_000 });
  await page.waitForFunction((lang) => document.documentElement.lang === lang, language, { timeout: 10_000 });
}

/** The status of a WebSocket upgrade to the bridge: 101 when accepted. */
function upgradeStatus(origin, query, headerOrigin) {
  return new Promise((resolve, reject) => {
    const req = request(`${origin}/bridge?${new URLSearchParams(query)}`, {
      headers: {
        Connection: "Upgrade",
        Upgrade: "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
        ...(headerOrigin === undefined ? {} : { Origin: headerOrigin }),
      },
    });
    req.on("upgrade", (response, socket) => {
      socket.destroy();
      resolve(response.statusCode);
    });
    req.on("response", (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    req.on("error", reject);
    req.end();
  });
}

/** GET of a raw path (no URL normalisation, so "%2e%2e" reaches the server as it is). */
function getRaw(origin, path) {
  return new Promise((done, reject) => {
    const req = request(`${origin}/`, { path }, (response) => {
      let body = "";
      response.setEncoding("utf8");
      response.on("data", (chunk) => (body += chunk));
      response.on("end", () => done({ status: response.statusCode, headers: response.headers, body }));
    });
    req.on("error", reject);
    req.end();
  });
}

function storedAppLanguage(dataDir) {
  return execFileSync(
    "sqlite3",
    [join(dataDir, "app-state.sqlite"), "SELECT json_extract(value_json, '$.appLanguage') FROM app_documents WHERE key = 'app_settings'"],
    { encoding: "utf8" },
  ).trim();
}

describe("desktop program with its front end", () => {
  const home = makeHome();
  let desktop;
  let browser;

  before(async () => {
    const resources = join(home.root, "empty resources");
    mkdirSync(resources);
    home.env.ZAZAVA_RESOURCE_DIR = resources;
    delete home.env.ZAZAVA_WEB_DIR;
    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
  });

  after(async () => {
    await browser?.close().catch(() => undefined);
    await desktop?.stop();
    home.remove();
  });

  it("reveals the main window once its page is ready: splash, then the shell", async () => {
    const main = await mainWindowPage(browser);
    await waitFor(() => desktop.log().includes(REVEALED_LINE), { what: "the reveal" });
    const session = await main.context().newCDPSession(main);
    const { bounds } = await session.send("Browser.getWindowForTarget");
    await session.detach();
    assert.equal(bounds.windowState, "normal");
    assert.notEqual(bounds.left, -32000, "a revealed window is on screen");

    // A reload runs the page's start again from the splash.
    await main.reload({ waitUntil: "domcontentloaded" });
    await main.getByTestId("splash").waitFor({ state: "visible", timeout: 10_000 });
    await main.locator('[data-testid="splash"][data-boot-progress="100"]').waitFor({ timeout: 15_000 });
    assert.equal(await main.locator('[data-task="bridge"]').getAttribute("data-status"), "ok");
    await waitForShell(main, "en-US");
    assert.equal(await main.getByTestId("splash").count(), 0);
    assert.deepEqual(await main.evaluate(() => window.__ZAZAVA_INTERNALS__.metadata.currentWindow), { label: "main" });
    assert.ok(await main.getByTestId("home-surface").isVisible());
    // The front end's log lines reach the program's web-view log.
    assert.match(desktop.log("zazava-webview.log"), /\[webview\] \[window-bootstrap\] effect start/);
  });

  it("serves its pages from inside the program by the lookup rules, with their policies", async () => {
    const origin = new URL((await mainWindowPage(browser)).url()).origin;
    const title = (page) => readFileSync(join(WEB_DIST, page), "utf8").match(/<title>[^<]*<\/title>/)[0];
    const cases = [
      ["/dynamic-island/", "dynamic-island/index.html"],
      ["/settings", "index.html"],
      ["/%2e%2e/etc/passwd", "index.html"],
      ["/..%2f..%2f..%2fetc%2fpasswd", "index.html"],
    ];
    for (const [path, page] of cases) {
      const answer = await getRaw(origin, path);
      assert.equal(answer.status, 200, path);
      assert.ok(answer.body.includes(title(page)), `${path}: ${answer.body.slice(0, 300)}`);
      assert.ok(!answer.body.includes("root:"), path);
      assert.match(answer.headers["content-security-policy"], /script-src 'self'[^;]* 'sha256-/, path);
    }
  });

  it("changes a setting in one window, announces it to the other and keeps it", async () => {
    const main = await mainWindowPage(browser);
    await waitForShell(main, "en-US");
    assert.equal((await invoke(main, "get_app_settings")).appLanguage, "system");

    await finishFirstRun(main);
    const second = await main.context().newPage();
    await second.goto(main.url());
    await waitForShell(second, "en-US");

    await main.getByTestId("entry-settings-button").click();
    await main.locator('[data-testid="entry-settings-menu"] [data-value="zh-CN"]').click();
    await waitForShell(main, "zh-CN");
    await waitForShell(second, "zh-CN");
    assert.equal((await invoke(second, "get_app_settings")).appLanguage, "zh-CN");
    await second.close();

    await browser.close();
    browser = undefined;
    assert.equal(await desktop.stop(), 0);
    assert.equal(storedAppLanguage(home.dataDir), "zh-CN");

    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
    const restarted = await mainWindowPage(browser);
    await waitForShell(restarted, "zh-CN");
    assert.equal((await invoke(restarted, "get_app_settings")).appLanguage, "zh-CN");
  });

  it("refuses bridge sockets without the window's own token or from a foreign origin", async () => {
    const main = await mainWindowPage(browser);
    const address = new URL(main.url());
    const origin = address.origin;
    const token = new URLSearchParams(address.hash.slice(1)).get("token");
    assert.match(token, /^[0-9a-f]{64}$/);
    const wrongToken = token.slice(0, -1) + (token.endsWith("0") ? "1" : "0");

    const cases = [
      ["no token", { label: "main" }, origin, 403],
      ["a wrong token", { label: "main", token: wrongToken }, origin, 403],
      ["main's token for another window", { label: "detached-tab-1", token }, origin, 403],
      ["a foreign origin", { label: "main", token }, "http://evil.test", 403],
      ["no origin", { label: "main", token }, undefined, 403],
      ["the window's own token from its own page", { label: "main", token }, origin, 101],
    ];
    for (const [name, query, headerOrigin, expected] of cases) {
      assert.equal(await upgradeStatus(origin, query, headerOrigin), expected, name);
    }
  });

  it("shows a local image by its path, only with the window's token", async () => {
    const main = await mainWindowPage(browser);
    await waitForShell(main, "zh-CN");
    const folder = join(home.root, "pictures and sprites");
    mkdirSync(folder, { recursive: true });
    const picture = join(folder, "猫 #1.png");
    // A 2 x 3 opaque PNG.
    writeFileSync(
      picture,
      Buffer.from(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEElEQVR4nGP4z8AARAwoFABE0AX7pM/egAAAAABJRU5ErkJggg==",
        "base64",
      ),
    );
    const shown = await main.evaluate(async (path) => {
      const load = (src) =>
        new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
          image.onerror = () => resolve("error");
          image.src = src;
        });
      const address = window.__ZAZAVA_INTERNALS__.convertFileSrc(path);
      const withoutToken = new URL(address);
      withoutToken.searchParams.delete("token");
      return { withToken: await load(address), withoutToken: await load(withoutToken.toString()) };
    }, picture);
    assert.deepEqual(shown, { withToken: "2x3", withoutToken: "error" });
  });
});
