// A new user's start and first chat show nothing of the subsystems this
// build does not have: the native side answers their commands with
// "Command … is not available yet: … is not built", and the front end hides
// or disables those features instead of passing the text on (no toast at
// start, no notice on the chat, no console error or warning). The model
// picker names the model the turn really runs on: the configured one. A
// voice-input error sits above the composer, not in its control row, and a
// long first message leaves its thread row's controls in view.
// The program, its front end, the real codex and the fake model supplier.
import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, it } from "node:test";
import { typeInComposer } from "../../web/tests/e2e/chat_road.mjs";
import { connectOverCdp, finishOnboarding } from "../../web/tests/e2e/chromium.mjs";
import { makeGitRepository, prepareChatHome } from "./desktop_chat_setup.mjs";
import { mainWindowPage, makeHome, startDesktop, startFakeSupplier } from "./desktop_program.mjs";

const MODEL_TOKEN = "e2e-unbuilt-model-token";
const NOT_BUILT = /is not available yet|is not built/;
const LONG_QUESTION = `first question ${"about a long and winding subject ".repeat(12)}${"x".repeat(200)}`;

async function assertNothingUnbuiltShown(page, where) {
  assert.doesNotMatch(await page.locator("body").innerText(), NOT_BUILT, `nothing unbuilt shows on ${where}`);
}

describe("features this build lacks", () => {
  it("never reach a new user as errors on the way to a first chat", async () => {
    const home = makeHome();
    const repository = join(home.root, "demo-project");
    makeGitRepository(repository);
    const model = await startFakeSupplier(home, "fake_responses_server.py", [{ kind: "text", text: "Answered." }], MODEL_TOKEN);
    prepareChatHome(home, { model, token: MODEL_TOKEN, repository });
    const problems = [];
    let desktop;
    let browser;
    try {
      desktop = await startDesktop(home);
      browser = await connectOverCdp(desktop.port);
      const page = await mainWindowPage(browser);
      page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
      page.on("console", (message) => {
        if ((message.type() === "error" || message.type() === "warning") && NOT_BUILT.test(message.text())) {
          problems.push(`${message.type()}: ${message.text()}`);
        }
      });
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
      await page.getByTestId("onboarding-dialog").waitFor({ timeout: 20_000 });
      // The start-up calls have answered by the time the home view lists its workspaces.
      await page.waitForTimeout(1_500);
      await assertNothingUnbuiltShown(page, "the first start");

      await finishOnboarding(page);
      await page.getByTestId("add-project-browse").click({ timeout: 20_000 });
      await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout: 20_000 });
      await page.getByTestId("new-thread-button").click();
      const chat = page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]');
      await chat.waitFor({ timeout: 60_000 });
      const picker = chat.getByTestId("model-picker");
      await picker.filter({ hasText: "fake-model" }).waitFor({ timeout: 20_000 });

      await typeInComposer(page, LONG_QUESTION);
      await page.keyboard.press("Enter");
      await chat.locator('[data-testid="message-assistant"]', { hasText: "Answered." }).waitFor({ timeout: 60_000 });
      await chat.locator('[data-testid="composer-primary"][data-mode="send"]').waitFor({ timeout: 30_000 });
      assert.match(await picker.innerText(), /fake-model/);
      await assertNothingUnbuiltShown(page, "the chat");
      await chat.locator(".lu-loading-cover").waitFor({ state: "detached", timeout: 10_000 });

      // Voice input this build cannot give: the reason shows above the composer.
      const controls = chat.locator(".lu-composer-controls");
      const rowBefore = await controls.boundingBox();
      await chat.getByTestId("voice-button").click();
      const voiceError = chat.getByTestId("voice-error");
      await voiceError.waitFor({ timeout: 10_000 });
      assert.equal(await controls.getByTestId("voice-error").count(), 0, "the voice error is not in the control row");
      const rowAfter = await controls.boundingBox();
      assert.ok(Math.abs(rowAfter.height - rowBefore.height) <= 1 && Math.abs(rowAfter.width - rowBefore.width) <= 1, "the control row keeps its size");

      // The long first message: the thread row's controls stay in view.
      await page.getByTestId("tab-home").click();
      const row = page.locator('[data-testid="home-thread-row"]').first();
      await row.waitFor({ timeout: 30_000 });
      const rowBox = await row.boundingBox();
      const remove = await row.locator(".lu-thread-remove").boundingBox();
      assert.ok(remove && remove.x + remove.width <= rowBox.x + rowBox.width + 1 && remove.x + remove.width <= 1280, "the row's last control is in view");
      assert.deepEqual(problems, []);
    } catch (error) {
      error.message += `\n--- page problems ---\n${problems.join("\n")}`;
      error.message += `\n--- program output ---\n${desktop?.output() ?? ""}`;
      throw error;
    } finally {
      await browser?.close().catch(() => undefined);
      await desktop?.stop();
      model.stop();
      home.remove();
    }
  });
});
