// The built front end in a plain browser (no desktop shell): the main page
// shows the splash with its boot checks, then the application shell.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { launchChromium, openPage, finishFirstRun } from "./chromium.mjs";
import { startStaticServer } from "./static_server.mjs";

const dist = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "dist");

describe("front end in the browser preview", () => {
  let server;
  let browser;

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), `no build in ${dist}; run "npm run build" in web/ first`);
    server = await startStaticServer(dist);
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("shows the splash, then the shell", async () => {
    const { context, page, problems } = await openPage(browser, `${server.url}/`);
    try {
      const splash = page.getByTestId("splash");
      await splash.waitFor({ state: "visible", timeout: 10_000 });
      assert.equal(await page.locator('[data-task="bridge"]').getAttribute("data-status") !== null, true);
      await page.locator('[data-testid="splash"][data-boot-progress="100"]').waitFor({ timeout: 10_000 });
      assert.equal(await page.locator('[data-task="bridge"]').getAttribute("data-status"), "skipped");
      await page.getByTestId("app-shell").waitFor({ state: "visible", timeout: 10_000 });
      assert.equal(await splash.count(), 0);
      assert.equal(await page.getByTestId("app-shell").getAttribute("data-screen"), "home");
      assert.ok(await page.getByTestId("home-surface").isVisible());
      assert.equal(await page.evaluate(() => "__ZAZAVA_INTERNALS__" in window), false);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it("keeps a language chosen in the quick menu across a reload", async () => {
    const { context, page, problems } = await openPage(browser, `${server.url}/`);
    try {
      await page.getByTestId("app-shell").waitFor({ timeout: 15_000 });
      await finishFirstRun(page);
      await page.getByTestId("entry-settings-button").click();
      await page.locator('[data-testid="entry-settings-menu"] [data-value="zh-CN"]').click();
      await page.getByRole("heading", { name: "你今天要构建什么？" }).waitFor({ timeout: 5_000 });
      assert.equal(await page.evaluate(() => document.documentElement.lang), "zh-CN");
      await page.reload();
      await page.getByTestId("app-shell").waitFor({ timeout: 15_000 });
      await page.getByRole("heading", { name: "你今天要构建什么？" }).waitFor({ timeout: 5_000 });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it("serves the island page and falls back to the application page", async () => {
    const { context, page } = await openPage(browser, `${server.url}/dynamic-island/`);
    try {
      await page.getByTestId("island-page").waitFor({ state: "attached", timeout: 5_000 });
      await page.goto(`${server.url}/settings`);
      await page.getByTestId("splash").waitFor({ timeout: 10_000 });
    } finally {
      await context.close();
    }
  });

  it("renders the new-tab page in the language and theme of its address", async () => {
    const { context, page, problems } = await openPage(browser, `${server.url}/new-tab.html?appTheme=dark&locale=ja`, {
      viewport: { width: 900, height: 400 },
    });
    try {
      await page.waitForFunction(() => document.getElementById("welcome")?.textContent === "ようこそ");
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-app-theme")), "dark");
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "dark");
      await page.goto(`${server.url}/new-tab.html?theme=sepia`);
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-app-theme")), "system");
      const scale = await page.evaluate(() => {
        window.fitPageToViewport();
        return Number(document.documentElement.style.getPropertyValue("--page-scale"));
      });
      assert.ok(scale > 0 && scale < 1, `page scale ${scale} should shrink the page into a 400 px viewport`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
