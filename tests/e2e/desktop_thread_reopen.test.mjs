// A thread stays open-able when the page that had it open goes away: after a
// reload of the window, after its renderer crashed, and after its chat tab
// was closed, the user opens the thread again from the home view and chats
// on. The program, its front end, the real codex and the fake model supplier.
import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, it } from "node:test";
import { typeInComposer } from "../../web/tests/e2e/chat_road.mjs";
import { connectOverCdp, finishOnboarding } from "../../web/tests/e2e/chromium.mjs";
import { makeGitRepository, prepareChatHome } from "./desktop_chat_setup.mjs";
import { mainWindowPage, makeHome, startDesktop, startFakeSupplier } from "./desktop_program.mjs";

const MODEL_TOKEN = "e2e-reopen-model-token";

/** Sends `text` on the visible chat page and waits for the model's answer to it. */
async function chatOnce(page, text) {
  const chat = page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]');
  await chat.waitFor({ timeout: 60_000 });
  await typeInComposer(page, text);
  await page.keyboard.press("Enter");
  await chat.locator('[data-testid="message-user"]', { hasText: text }).waitFor({ timeout: 20_000 });
  await chat.locator('[data-testid="composer-primary"][data-mode="send"]').waitFor({ timeout: 60_000 });
  const answers = await chat.locator('[data-testid="message-assistant"]', { hasText: "Answered." }).count();
  assert.ok(answers > 0, `the model answered "${text}"`);
  assert.doesNotMatch(await page.locator("body").innerText(), /active writer/);
}

/** Opens the thread from the home view and chats on in it. */
async function reopenAndChat(page, threadId, text) {
  await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
  await page.getByTestId("tab-home").click({ timeout: 20_000 });
  await page.locator(`[data-testid="home-thread-row"][data-thread-id="${threadId}"] .lu-thread-title`).click({ timeout: 30_000 });
  await page.locator(`[data-testid="chat-page"]:visible[data-thread-id="${threadId}"]`).waitFor({ timeout: 30_000 });
  await chatOnce(page, text);
}

describe("reopening a thread after its page went away", () => {
  it("works after a reload, a renderer crash and a closed tab", async () => {
    const home = makeHome();
    const repository = join(home.root, "demo-project");
    makeGitRepository(repository);
    const model = await startFakeSupplier(home, "fake_responses_server.py", [{ kind: "text", text: "Answered." }], MODEL_TOKEN);
    prepareChatHome(home, { model, token: MODEL_TOKEN, repository });
    let desktop;
    let browser;
    let step = "the first chat";
    try {
      desktop = await startDesktop(home);
      browser = await connectOverCdp(desktop.port);
      let page = await mainWindowPage(browser);
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
      await finishOnboarding(page);
      await page.getByTestId("add-project-browse").click({ timeout: 20_000 });
      await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout: 20_000 });
      await page.getByTestId("new-thread-button").click();
      await chatOnce(page, "first question");
      const threadId = await page.locator('[data-testid="chat-page"]:visible').getAttribute("data-thread-id");
      assert.ok(threadId);

      // Reload (Ctrl+R): the new page does not restore the tab by default.
      step = "reopening after a reload";
      await page.reload({ waitUntil: "domcontentloaded" });
      await reopenAndChat(page, threadId, "after the reload");

      // The renderer crashes; the user reloads the window.
      step = "reopening after a renderer crash";
      const crashed = new Promise((done) => page.once("crash", done));
      const cdp = await page.context().newCDPSession(page);
      // The renderer dies before it could answer.
      void cdp.send("Page.crash").catch(() => undefined);
      await crashed;
      await cdp.send("Page.reload");
      // Playwright keeps the crashed page's object: attach again for the new one.
      await browser.close();
      browser = await connectOverCdp(desktop.port);
      page = await mainWindowPage(browser);
      await reopenAndChat(page, threadId, "after the crash");

      // The chat tab is closed, then the thread opened again.
      step = "reopening after closing the tab";
      await page.locator('[data-testid="chat-tab"] .lu-tab-close').first().click();
      await page.getByTestId("chat-tab").waitFor({ state: "detached", timeout: 20_000 });
      await reopenAndChat(page, threadId, "after closing the tab");
    } catch (error) {
      const page = browser && (await mainWindowPage(browser).catch(() => undefined));
      const shown = await page?.locator("body").innerText().catch(() => "") ?? "";
      error.message = `${step}: ${error.message}\n--- page ---\n${shown}`;
      error.message += `\n--- program output ---\n${desktop?.output() ?? ""}\n--- log ---\n${desktop?.log().slice(-20_000) ?? ""}`;
      throw error;
    } finally {
      await browser?.close().catch(() => undefined);
      await desktop?.stop();
      model.stop();
      home.remove();
    }
  });
});
