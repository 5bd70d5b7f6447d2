// Every settings section this build lists opens a page with content: the
// real program and its front end, walking the settings navigation from top
// to bottom in English and in Chinese. No section may show an empty panel,
// and the walk leaves no uncaught error or console error behind.
import assert from "node:assert/strict";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { connectOverCdp, finishFirstRun } from "../../web/tests/e2e/chromium.mjs";
import { annotateRunFailure, makeHome, openMainWindow, startDesktop } from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ARTIFACTS = process.env.ZAZAVA_E2E_ARTIFACTS ?? join(repoRoot, "build", "test-artifacts");
const SYSTEM_LOCALES = { "en-US": "en_US.UTF-8", "zh-CN": "zh_CN.UTF-8" };
const SETTINGS = { "en-US": "Settings", "zh-CN": "设置" };

async function walkSettings(locale) {
  const home = makeHome();
  Object.assign(home.env, { LANG: SYSTEM_LOCALES[locale] });
  const problems = [];
  let desktop;
  let browser;
  try {
    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
    const page = await openMainWindow(browser, { locale, problems });
    await finishFirstRun(page);

    await page.getByTestId("navigation-rail").getByRole("button", { name: SETTINGS[locale], exact: true }).click();
    const panel = page.getByTestId("settings-panel");
    await panel.waitFor({ state: "visible", timeout: 10_000 });
    const entries = panel.locator('[data-testid^="settings-nav-"]');
    const ids = await entries.evaluateAll((buttons) => buttons.map((button) => button.getAttribute("data-testid").slice("settings-nav-".length)));
    assert.ok(ids.length >= 4, `the navigation lists the built sections (${ids.join(", ")})`);
    for (const id of ids) {
      await panel.getByTestId(`settings-nav-${id}`).click();
      await panel.locator(`[data-testid="settings-body"][data-section="${id}"]`).waitFor({ timeout: 10_000 });
      // A lazily loaded page shows nothing until its module arrives; an empty panel stays empty.
      const filled = await page
        .waitForFunction(() => (document.querySelector('[data-testid="settings-body"]')?.innerText ?? "").trim().length > 0, null, { timeout: 15_000 })
        .then(() => true)
        .catch(() => false);
      assert.ok(filled, `section ${id} shows content`);
      assert.equal(await panel.getByTestId(`settings-nav-${id}`).getAttribute("aria-current"), "page");
      assert.ok((await panel.getByTestId("settings-title").innerText()).trim().length > 0, `section ${id} has a title`);
    }
    // Late answers of the pages' calls arrive before the verdict.
    await page.waitForTimeout(500);
    assert.deepEqual(problems, []);
  } catch (error) {
    await annotateRunFailure(error, { browser, desktop, problems, artifacts: ARTIFACTS, name: `desktop-settings-sections-failure-${locale}` });
    throw error;
  } finally {
    await browser?.close().catch(() => undefined);
    await desktop?.stop();
    home.remove();
  }
}

describe("every settings section", () => {
  it("shows content and no error in English", async () => {
    await walkSettings("en-US");
  });

  it("shows content and no error in Chinese", async () => {
    await walkSettings("zh-CN");
  });
});
