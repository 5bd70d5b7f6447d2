// The chat road of the front end in headless Chromium, against a scripted
// native side on the bridge socket (the real bridge shim is injected the way
// the desktop program injects it): add a workspace, open a chat tab, send a
// message and see the streamed Markdown answer with highlighted code, queue a
// second message, steer and interrupt a running turn, accept an approval,
// reload the window, and find the thread on the home view. The same flow
// runs in English and in Chinese.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { assertTranslated, CHAT_ROAD_TEXTS, typeInComposer } from "./chat_road.mjs";
import { launchChromium } from "./chromium.mjs";
import { FakeNative } from "./fake_native.mjs";
import { startStaticServer } from "./static_server.mjs";

const webRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const dist = join(webRoot, "dist");
const artifacts = process.env.ZAZAVA_E2E_ARTIFACTS ?? join(webRoot, "test-results");

const ANSWER = [
  "Here is the **plan**:",
  "",
  "1. read the config",
  "2. write the test",
  "",
  "```ts",
  "const answer: number = 42;",
  "export function double(value: number) { return value * 2; }",
  "```",
  "",
  "<b>raw html stays text</b>",
  "",
  "```mermaid",
  "graph TD",
  "  A[Read] --> B[Write]",
  "```",
].join("\n");

// Long finished replies go through the WebAssembly renderer and DOMPurify.
const LONG_ANSWER = [
  "Follow-up handled.",
  "",
  "<i>raw html in a long reply</i>",
  "",
  "```python",
  "def greet(name):",
  "    return f'hello {name}'",
  "```",
  "",
  ...Array.from({ length: 40 }, (_, index) => `- point ${index + 1}: ${"detail ".repeat(8)}`),
].join("\n");

async function runFlow(browser, baseUrl, locale) {
  const texts = CHAT_ROAD_TEXTS[locale];
  const workspacePath = mkdtempSync(join(tmpdir(), "zazava-chat-e2e-"));
  const token = `token-${locale}-${Date.now()}`;
  const server = await startStaticServer(dist);
  const fake = new FakeNative({ token, workspacePath, settings: { appLanguage: locale } });
  fake.attach(server.server);
  const shim = readFileSync(join(dist, "bridge", "shim.js"), "utf8");
  const context = await browser.newContext({ locale, viewport: { width: 1280, height: 860 } });
  await context.addInitScript({ content: shim });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  const url = `${server.url}/#label=main&token=${token}`;
  try {
    await page.goto(url, { waitUntil: "domcontentloaded" });
    await page.getByTestId("app-shell").waitFor({ timeout: 20_000 });

    // A new user adds a workspace and opens a chat tab on it.
    await page.getByTestId("home-new-project").click();
    await page.getByTestId("add-project-browse").click();
    await page.locator('[data-testid="project-card"]').first().waitFor({ timeout: 10_000 });
    await fake.waitForCall("add_workspace", (args) => args.path === workspacePath);
    await page.getByTestId("new-thread-button").click();
    await page.locator('[data-testid="chat-page"]:visible').waitFor({ timeout: 10_000 });
    await page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]').waitFor({ timeout: 10_000 });

    // First message: a streamed Markdown answer with highlighted code.
    let releaseFirst;
    fake.scenario = {
      onSend: (args, turn, native) => {
        if (args.text === "first question") {
          void native.reply(turn, ANSWER, { hold: true }).then(() => {
            releaseFirst = () => native.finishTurn(turn.threadId, turn.turnId, "completed");
          });
          return true;
        }
        if (args.text === "queued follow-up") {
          void native.reply(turn, LONG_ANSWER, { chunk: 400 });
          return true;
        }
        if (args.text === "long task") {
          native.emit(turn, "item/agentMessage/delta", { itemId: "long-1", delta: "Working on it" });
          return true;
        }
        if (args.text === "run the script") {
          native.emit(turn, "item/commandExecution/requestApproval", { itemId: "cmd-1", command: ["echo", "approved"], cwd: workspacePath }, { journal: true });
          native.approvalTurn = turn;
          return true;
        }
        return undefined;
      },
      onSteer: (args) => {
        fake.steered = args;
      },
      onRespond: (args, native) => {
        const turn = native.approvalTurn;
        native.emit(turn, "serverRequest/resolved", { requestId: args.requestId });
        const item = { type: "commandExecution", id: "cmd-1", command: ["echo", "approved"], cwd: workspacePath, status: "inProgress" };
        native.emit(turn, "item/started", { item }, { journal: false });
        native.emit(turn, "item/commandExecution/outputDelta", { itemId: "cmd-1", delta: "hello from the approved command\n" }, { journal: false });
        setTimeout(() => {
          native.emit(turn, "item/completed", { item: { ...item, status: "completed", aggregatedOutput: "hello from the approved command\n", exitCode: 0 } });
          void native.reply(turn, "The command ran.");
        }, 100);
      },
    };
    // The approval request is a server request: it carries a JSON-RPC id.
    const originalEmit = fake.emit.bind(fake);
    fake.emit = (turn, method, params, options) => {
      if (method.endsWith("requestApproval")) {
        fake.emitAgentEvent(turn.workspaceId, turn.profileId, { id: 77, method, params: { threadId: turn.threadId, turnId: turn.turnId, ...params } }, options);
        return;
      }
      originalEmit(turn, method, params, options);
    };

    // A slash command runs from its menu instead of being sent.
    await typeInComposer(page, "/pl");
    await page.locator('[data-testid="slash-menu"]').getByText("/plan").waitFor({ timeout: 5_000 });
    await page.keyboard.press("Enter");
    const planNotice = page.locator('[data-testid="chat-page"]:visible [data-testid="plan-notice"]');
    await planNotice.waitFor({ timeout: 5_000 });
    await planNotice.getByRole("button").click();
    await planNotice.waitFor({ state: "detached" });

    await typeInComposer(page, "first question");
    await page.keyboard.press("Enter");
    const chat = page.locator('[data-testid="chat-page"]:visible');
    await chat.locator('[data-testid="message-user"]', { hasText: "first question" }).waitFor({ timeout: 10_000 });
    const answer = chat.locator('[data-testid="message-assistant"]').filter({ hasText: "Here is the" });
    await answer.locator(".lu-code-block .token.keyword").first().waitFor({ timeout: 10_000 });
    assert.equal(await answer.locator("strong", { hasText: "plan" }).count(), 1, "bold text is rendered");
    assert.equal(await answer.locator("b").count(), 0, "raw HTML is never rendered as HTML");
    assert.match(await answer.innerText(), /raw html stays text/);
    const start = await fake.waitForCall("start_thread");
    assert.equal(start.workspaceId, fake.workspaces[0].id);
    const sent = await fake.waitForCall("send_user_message", (args) => args.text === "first question");
    assert.equal(sent.ingressSource, "desktop");
    assert.deepEqual(sent.inputItems, [{ type: "text", text: "first question", text_elements: [] }]);
    assert.match(sent.sessionProfileId, /^attached::tab::/);

    // While the first turn runs, a second message waits in the queue and goes out after it.
    await typeInComposer(page, "queued follow-up");
    await page.keyboard.press("Enter");
    await chat.getByTestId("queue-strip").getByText(texts.pendingQueue).waitFor({ timeout: 5_000 });
    assert.equal(fake.callsOf("send_user_message").length, 1, "the queued message is not sent while the turn runs");
    for (let attempt = 0; attempt < 50 && !releaseFirst; attempt += 1) await page.waitForTimeout(50);
    releaseFirst();
    await fake.waitForCall("send_user_message", (args) => args.text === "queued follow-up");
    const longAnswer = chat.locator('[data-testid="message-assistant"]', { hasText: "Follow-up handled." });
    await longAnswer.locator('[data-testid="markdown-fast"] .mdw-codeblock .token.keyword').first().waitFor({ timeout: 10_000 });
    assert.equal(await longAnswer.locator("i").count(), 0, "raw HTML in a long reply is never rendered as HTML");
    assert.match(await longAnswer.innerText(), /<i>raw html in a long reply<\/i>/);
    await answer.locator('[data-testid="mermaid-block"] svg').first().waitFor({ timeout: 15_000 });
    assert.equal(await answer.locator('[data-testid="mermaid-block"] script').count(), 0);
    await chat.getByTestId("queue-strip").waitFor({ state: "detached", timeout: 5_000 });

    // A running turn is steered with a queued message and then interrupted.
    await typeInComposer(page, "long task");
    await page.keyboard.press("Enter");
    await chat.locator('[data-testid="composer-primary"][data-mode="interrupt"]').waitFor({ timeout: 10_000 });
    const longTurn = await fake.waitForCall("send_user_message", (args) => args.text === "long task");
    await typeInComposer(page, "steer this way");
    await page.keyboard.press("Enter");
    await chat.getByTestId("queue-submit").click();
    const steer = await fake.waitForCall("turn_steer");
    assert.equal(steer.threadId, longTurn.threadId);
    assert.equal(steer.text, "steer this way");
    assert.match(steer.turnId, /^turn-/);
    await chat.locator('[data-testid="message-user"]', { hasText: "steer this way" }).waitFor({ timeout: 5_000 });
    await chat.locator('[data-testid="composer-primary"][data-mode="interrupt"]').click();
    const interrupt = await fake.waitForCall("turn_interrupt");
    assert.equal(interrupt.turnId, steer.turnId);
    await chat.locator('[data-testid="composer-primary"][data-mode="send"]').waitFor({ timeout: 10_000 });

    // A file mention chosen from the "@" menu is sent with the file's content.
    await typeInComposer(page, "check @READ");
    await page.locator('[data-testid="mention-menu"]').getByText("@README.md").waitFor({ timeout: 5_000 });
    await page.keyboard.press("Enter");
    await chat.locator('[data-testid="composer-input"] .lu-composer-token[data-kind="file"]').waitFor({ timeout: 5_000 });
    await page.keyboard.type("please");
    await page.keyboard.press("Enter");
    const withFile = await fake.waitForCall("send_user_message", (args) => args.text.startsWith("check @README.md"));
    const reference = withFile.inputItems.find((item) => item.type === "text" && item.text.includes("file README.md"));
    assert.ok(reference, "the file's content is sent as a text item");
    assert.match(reference.text, locale === "zh-CN" ? /^# 文件引用\n路径: README.md/ : /^# File Reference\nPath: README.md/);
    await chat.locator('[data-testid="message-assistant"]', { hasText: "Done." }).waitFor({ timeout: 10_000 });

    // An approval card is accepted and the command's output appears.
    await typeInComposer(page, "run the script");
    await page.keyboard.press("Enter");
    const dialog = chat.getByTestId("approval-dialog");
    await dialog.getByText(texts.approvalTitle).waitFor({ timeout: 10_000 });
    await dialog.getByText("echo approved").waitFor();
    await dialog.getByRole("button", { name: texts.allow }).click();
    const respond = await fake.waitForCall("respond_to_server_request");
    assert.equal(respond.requestId, 77);
    assert.deepEqual(respond.result, { decision: "accept" });
    await dialog.waitFor({ state: "detached", timeout: 5_000 });
    const toolRow = chat.locator('[data-testid="tool-row"][data-tool-type="commandExecution"]');
    await toolRow.locator('[data-status="done"], .lu-tool-badge--done').first().waitFor({ timeout: 10_000 }).catch(() => undefined);
    await toolRow.locator(".lu-tool-row-header").click();
    await toolRow.getByTestId("command-output").getByText("hello from the approved command").waitFor({ timeout: 5_000 });
    await chat.locator('[data-testid="message-assistant"]', { hasText: "The command ran." }).waitFor({ timeout: 10_000 });

    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, `chat-view-${locale}.png`) });

    assertTranslated(await page.locator("body").innerText(), locale, "the chat view");

    // The tab survives a reload of the window.
    const threadId = longTurn.threadId;
    await page.reload({ waitUntil: "domcontentloaded" });
    await page.getByTestId("app-shell").waitFor({ timeout: 20_000 });
    const restoredTab = page.getByTestId("chat-tab").first();
    await restoredTab.waitFor({ timeout: 10_000 });
    await page.locator(`[data-testid="chat-page"]:visible[data-thread-id="${threadId}"]`).waitFor({ timeout: 10_000 });
    const restored = page.locator('[data-testid="chat-page"]:visible');
    await restored.locator('[data-testid="message-user"]', { hasText: "first question" }).waitFor({ timeout: 10_000 });
    await restored.locator('[data-testid="message-assistant"]', { hasText: "The command ran." }).waitFor({ timeout: 10_000 });
    assert.ok(fake.callsOf("resume_thread").some((args) => args.threadId === threadId));

    // The thread is listed under its workspace on the home view.
    await page.getByTestId("tab-home").click();
    const home = page.getByTestId("home-view");
    await home.getByText(texts.recentThreads).waitFor({ timeout: 5_000 });
    await home.locator(`[data-testid="home-thread-row"][data-thread-id="${threadId}"]`).waitFor({ timeout: 10_000 });
    assertTranslated(await page.locator("body").innerText(), locale, "the home view");

    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    fake.close();
    await server.close();
    rmSync(workspacePath, { recursive: true, force: true });
  }
}

describe("chat road against a scripted native side", () => {
  let browser;

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), `no build in ${dist}; run "npm run build" in web/ first`);
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
  });

  it("works end to end in English", async () => {
    await runFlow(browser, null, "en-US");
  });

  it("works end to end in Chinese", async () => {
    await runFlow(browser, null, "zh-CN");
  });
});
