// A new user's chat road through the whole program: the desktop program with
// its front end, the real `codex app-server` it starts, the fake model
// supplier (tests/fakes/fake_responses_server.py) as the agent's model
// provider, and the UI browser driven over its configured debugging port.
//
// The user adds a workspace (a temporary git repository) from the first-run
// project prompt, opens a chat tab, sends a message and sees the streamed
// answer as Markdown with highlighted code; queues a second message while
// the turn runs and sees it sent after the turn; steers a running turn and
// then interrupts it; accepts a command approval and sees the command's
// output; reloads the window and finds the tab again; finds the thread under
// its workspace on the home view. The same road runs in English and in
// Chinese, and shows no untranslated text key. A screenshot of the chat view
// is kept under $ZAZAVA_E2E_ARTIFACTS (CTest: build/test-artifacts).
//
// The folder dialog is the one outside program faked here: a `zenity` on the
// program's PATH that answers with the repository's path.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { assertTranslated, CHAT_ROAD_TEXTS, typeInComposer } from "../../web/tests/e2e/chat_road.mjs";
import { connectOverCdp, finishOnboarding } from "../../web/tests/e2e/chromium.mjs";
import { makeGitRepository, prepareChatHome } from "./desktop_chat_setup.mjs";
import {
  annotateRunFailure,
  invoke,
  makeHome,
  openMainWindow,
  startDesktop,
  startFakeSupplier,
  waitFor,
} from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ARTIFACTS = process.env.ZAZAVA_E2E_ARTIFACTS ?? join(repoRoot, "build", "test-artifacts");
const MODEL_TOKEN = "e2e-chat-model-token";

const FIRST_ANSWER = [
  "Here is the **plan**:\n\n",
  "1. read the config\n",
  "2. write the test\n\n",
  "```ts\n",
  "const answer: number = 42;\n",
  "export function double(value: number) { return value * 2; }\n",
  "```\n\n",
  "<b>raw html stays text</b>\n",
];

const FOLLOW_UP_ANSWER = ["Follow-up handled.\n\n", "```python\n", "def greet(name):\n", "    return f'hello {name}'\n", "```\n"];

const COMMAND_OUTPUT = "hello from the approved command";

// The system locale of a new user in each language.
const SYSTEM_LOCALES = { "en-US": "en_US.UTF-8", "zh-CN": "zh_CN.UTF-8" };

/** Switches "remember open tabs" on, as the settings screen saves it. */
async function rememberOpenTabs(page) {
  const settings = await invoke(page, "get_app_settings");
  const saved = await invoke(page, "update_app_settings", { settings: { ...settings, rememberOpenTabs: true } });
  assert.equal(saved.rememberOpenTabs, true);
}

async function runChatRoad(locale) {
  const texts = CHAT_ROAD_TEXTS[locale];
  const home = makeHome();
  const repository = join(home.root, "demo-project");
  const releaseFirst = join(home.root, "release-first-answer");
  makeGitRepository(repository);
  const model = await startFakeSupplier(
    home,
    "fake_responses_server.py",
    [
    { kind: "deltas", deltas: FIRST_ANSWER, delay_ms: 30, hold_until: releaseFirst },
    { kind: "deltas", deltas: FOLLOW_UP_ANSWER, delay_ms: 10 },
    // The long task; a steer makes the agent ask the model again at once.
    { kind: "hang" },
    { kind: "hang" },
    {
      kind: "shell",
      command: `echo ${COMMAND_OUTPUT}`,
      sandbox_permissions: "require_escalated",
      justification: "print a greeting",
    },
    { kind: "text", text: "The command ran." },
    ],
    MODEL_TOKEN,
    { repeatLast: false },
  );
  prepareChatHome(home, { model, token: MODEL_TOKEN, repository });
  home.env.LANG = SYSTEM_LOCALES[locale];

  let desktop;
  let browser;
  const problems = [];
  try {
    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
    const page = await openMainWindow(browser, { locale, problems });

    // A new user: onboarding put aside, open tabs remembered (a setting that
    // is off at first), the workspace added from the first-project prompt.
    await finishOnboarding(page);
    await rememberOpenTabs(page);
    await page.getByTestId("add-project-browse").click({ timeout: 20_000 });
    await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout: 20_000 });
    await page.locator('[data-testid="project-card"]', { hasText: "demo-project" }).first().waitFor({ timeout: 20_000 });

    // A chat tab on the workspace.
    await page.getByTestId("new-thread-button").click();
    const chat = page.locator('[data-testid="chat-page"]:visible');
    await chat.waitFor({ timeout: 20_000 });
    await page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]').waitFor({ timeout: 60_000 });

    // The first message: the answer streams in as Markdown with highlighted code.
    await typeInComposer(page, "first question");
    await page.keyboard.press("Enter");
    await chat.locator('[data-testid="message-user"]', { hasText: "first question" }).waitFor({ timeout: 10_000 });
    const answer = chat.locator('[data-testid="message-assistant"]').filter({ hasText: "Here is the" });
    await answer.locator(".lu-code-block .token.keyword").first().waitFor({ timeout: 60_000 });
    assert.equal(await answer.locator("strong", { hasText: "plan" }).count(), 1, "bold text is rendered");
    assert.equal(await answer.locator("b").count(), 0, "raw HTML is never rendered as HTML");
    assert.match(await answer.innerText(), /raw html stays text/);
    await chat.locator('[data-testid="composer-primary"][data-mode="interrupt"]').waitFor({ timeout: 10_000 });

    // A second message while the turn runs waits in the queue, and goes out after the turn.
    await typeInComposer(page, "queued follow-up");
    await page.keyboard.press("Enter");
    await chat.getByTestId("queue-strip").getByText(texts.pendingQueue).waitFor({ timeout: 10_000 });
    assert.equal(model.requests().filter((request) => request.body?.input !== undefined).length, 1, "the queued message waits");
    writeFileSync(releaseFirst, "");
    await chat.locator('[data-testid="message-user"]', { hasText: "queued follow-up" }).waitFor({ timeout: 30_000 });
    const followUp = chat.locator('[data-testid="message-assistant"]', { hasText: "Follow-up handled." });
    await followUp.locator(".token.keyword").first().waitFor({ timeout: 60_000 });
    await chat.getByTestId("queue-strip").waitFor({ state: "detached", timeout: 10_000 });
    await chat.locator('[data-testid="composer-primary"][data-mode="send"]').waitFor({ timeout: 30_000 });

    // A running turn is steered with a queued message, then interrupted.
    await typeInComposer(page, "long task");
    await page.keyboard.press("Enter");
    await chat.locator('[data-testid="composer-primary"][data-mode="interrupt"]').waitFor({ timeout: 30_000 });
    await waitFor(() => model.requests().length >= 3, { timeout: 30_000, what: "the long task's model request" });
    await typeInComposer(page, "steer this way");
    await page.keyboard.press("Enter");
    await chat.getByTestId("queue-submit").click({ timeout: 10_000 });
    await chat.locator('[data-testid="message-user"]', { hasText: "steer this way" }).waitFor({ timeout: 10_000 });
    await chat.getByTestId("queue-strip").waitFor({ state: "detached", timeout: 10_000 });
    // The agent asks the model again with the steer before the turn is interrupted.
    await waitFor(() => JSON.stringify(model.requests()[3]?.body?.input ?? "").includes("steer this way"), {
      timeout: 30_000,
      what: "the steered model request",
    });
    await chat.locator('[data-testid="composer-primary"][data-mode="interrupt"]').click();
    await chat.locator('[data-testid="composer-primary"][data-mode="send"]').waitFor({ timeout: 30_000 });

    // A command approval is accepted and the command's output appears.
    await typeInComposer(page, "run the script");
    await page.keyboard.press("Enter");
    const dialog = chat.getByTestId("approval-dialog");
    await dialog.getByText(texts.approvalTitle).waitFor({ timeout: 60_000 });
    await dialog.getByText(`echo ${COMMAND_OUTPUT}`).first().waitFor();
    await dialog.getByRole("button", { name: texts.allow, exact: true }).click();
    await dialog.waitFor({ state: "detached", timeout: 10_000 });
    await chat.locator('[data-testid="message-assistant"]', { hasText: "The command ran." }).waitFor({ timeout: 60_000 });
    const toolRow = chat.locator('[data-testid="tool-row"][data-tool-type="commandExecution"]').last();
    await toolRow.locator(".lu-tool-row-header").click();
    await toolRow.getByTestId("command-output").getByText(COMMAND_OUTPUT).waitFor({ timeout: 10_000 });

    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, `desktop-chat-view-${locale}.png`) });
    assertTranslated(await page.locator("body").innerText(), locale, "the chat view");

    // The model saw each message once, in the order sent; the steer reached the agent.
    const inputs = model.requests().map((request) => JSON.stringify(request.body?.input ?? ""));
    const firstSeen = (text) => inputs.findIndex((input) => input.includes(text));
    assert.ok(firstSeen("first question") < firstSeen("queued follow-up"));
    assert.ok(firstSeen("queued follow-up") < firstSeen("long task"));
    assert.ok(firstSeen("long task") < firstSeen("run the script"));

    // The tab survives a reload of the window.
    const threadId = await chat.getAttribute("data-thread-id");
    assert.ok(threadId, "the chat page names its thread");
    await page.reload({ waitUntil: "domcontentloaded" });
    await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
    await page.getByTestId("chat-tab").first().waitFor({ timeout: 20_000 });
    const restored = page.locator(`[data-testid="chat-page"]:visible[data-thread-id="${threadId}"]`);
    await restored.waitFor({ timeout: 20_000 });
    await restored.locator('[data-testid="message-user"]', { hasText: "first question" }).waitFor({ timeout: 30_000 });
    await restored.locator('[data-testid="message-assistant"]', { hasText: "The command ran." }).waitFor({ timeout: 30_000 });

    // The thread is listed under its workspace on the home view.
    await page.getByTestId("tab-home").click();
    const homeView = page.getByTestId("home-view");
    await homeView.getByText(texts.recentThreads).waitFor({ timeout: 10_000 });
    const row = homeView.locator(`[data-testid="home-thread-row"][data-thread-id="${threadId}"]`);
    await row.locator(".lu-thread-title", { hasText: "first question" }).waitFor({ timeout: 30_000 });
    assertTranslated(await page.locator("body").innerText(), locale, "the home view");

    assert.deepEqual(problems, []);
  } catch (error) {
    await annotateRunFailure(error, { browser, desktop, problems, artifacts: ARTIFACTS, name: `desktop-chat-failure-${locale}` });
    throw error;
  } finally {
    await browser?.close().catch(() => undefined);
    await desktop?.stop();
    model.stop();
    home.remove();
  }
}

describe("a new user's chat road through the whole program", () => {
  it("works in English", async () => {
    await runChatRoad("en-US");
  });

  it("works in Chinese", async () => {
    await runChatRoad("zh-CN");
  });
});
