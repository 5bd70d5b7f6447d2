// The chat page's right panel in the whole program: the desktop program with
// its front end, the real `codex app-server` and the fake model supplier.
// A chat on a workspace gets one answer; the right panel then shows only the
// tabs this build has (status and history: no task board without Symphony),
// switches between them, closes and opens, and is resized by its divider
// within its bounds; the width is remembered for the thread across a reload.
// Screenshots of the panel land under $ZAZAVA_E2E_ARTIFACTS.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { typeInComposer } from "../../web/tests/e2e/chat_road.mjs";
import { connectOverCdp, finishOnboarding } from "../../web/tests/e2e/chromium.mjs";
import { codexProgram, invoke, mainWindowPage, makeHome, prepareAgentHome, startDesktop, startFakeSupplier, storeFakeProvider } from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ARTIFACTS = process.env.ZAZAVA_E2E_ARTIFACTS ?? join(repoRoot, "build", "test-artifacts");
const MODEL_TOKEN = "e2e-right-panel-token";
const SYSTEM_LOCALES = { "en-US": "en_US.UTF-8", "zh-CN": "zh_CN.UTF-8" };
const TAB_LABELS = {
  "en-US": { status: "Status", history: "History" },
  "zh-CN": { status: "状态", history: "会话" },
};

async function box(locator) {
  const found = await locator.boundingBox();
  assert.ok(found, "the element is laid out");
  return found;
}

/** Drags the panel's divider to `x` and answers the panel's share of the page layout, in percent. */
async function dragDividerTo(page, x) {
  const divider = await box(page.getByTestId("right-panel-divider"));
  await page.mouse.move(divider.x + divider.width / 2, divider.y + 200);
  await page.mouse.down();
  await page.mouse.move((divider.x + x) / 2, divider.y + 200, { steps: 4 });
  await page.mouse.move(x, divider.y + 200, { steps: 4 });
  await page.mouse.up();
  return panelShare(page);
}

async function panelShare(page) {
  const layout = await box(page.locator(".lu-chat-layout:visible"));
  const panel = await box(page.getByTestId("right-panel"));
  return (panel.width / layout.width) * 100;
}

async function runRightPanel(locale) {
  const labels = TAB_LABELS[locale];
  const home = makeHome();
  const workspaceDir = prepareAgentHome(home);
  home.env.LANG = SYSTEM_LOCALES[locale];
  const model = await startFakeSupplier(home, "fake_responses_server.py", [{ kind: "text", text: "The panel answer." }], MODEL_TOKEN);
  let desktop;
  let browser;
  const problems = [];
  try {
    await storeFakeProvider(home, model.baseUrl, MODEL_TOKEN);
    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
    const page = await mainWindowPage(browser);
    page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
    await page.setViewportSize({ width: 1440, height: 920 });
    await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
    await finishOnboarding(page);
    const settings = await invoke(page, "get_app_settings");
    await invoke(page, "update_app_settings", { settings: { ...settings, rememberOpenTabs: true } });
    const workspace = await invoke(page, "add_workspace", { path: workspaceDir, codexBin: codexProgram(), profileId: "fake" });
    await page.reload({ waitUntil: "domcontentloaded" });
    await page.locator(`[data-testid="project-card"][data-workspace-id="${workspace.id}"] .lu-project-card-main`).click({ timeout: 20_000 });
    await page.getByTestId("new-thread-button").click();
    const chat = page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]');
    await chat.waitFor({ timeout: 60_000 });
    await typeInComposer(page, "hello panel");
    await page.keyboard.press("Enter");
    await chat.locator('[data-testid="message-assistant"]', { hasText: "The panel answer." }).waitFor({ timeout: 60_000 });
    const threadId = await chat.getAttribute("data-thread-id");
    assert.ok(threadId, "the chat has its thread");

    // The panel opens on the status tab, with only the tabs this build has.
    const panel = page.getByTestId("right-panel");
    await panel.waitFor({ timeout: 10_000 });
    assert.equal(await panel.getAttribute("data-active-tab"), "status");
    const tabs = panel.getByRole("tab");
    assert.deepEqual(await tabs.evaluateAll((nodes) => nodes.map((node) => node.dataset.rightPanelTab)), ["status", "history"]);
    await panel.getByTestId("status-card-session").getByText(threadId).waitFor({ timeout: 10_000 });
    await panel.getByTestId("status-card-usage").waitFor();
    // Cards of subsystems this build lacks are left out, never shown as errors.
    assert.doesNotMatch(await panel.innerText(), /not available yet|not built/);

    // The default width, the bounds of a drag, and a width in between.
    assert.ok(Math.abs((await panelShare(page)) - 26) < 1.5, "the panel starts at 26 %");
    const layout = await box(page.locator(".lu-chat-layout:visible"));
    const narrowest = await dragDividerTo(page, layout.x + layout.width - 10);
    assert.ok(Math.abs(narrowest - 18) < 1, `the panel keeps 18 % (got ${narrowest})`);
    const widest = await dragDividerTo(page, layout.x + 10);
    assert.ok(Math.abs(widest - 60) < 1, `the main area keeps 40 % (got ${widest})`);
    const chosen = await dragDividerTo(page, layout.x + layout.width * 0.65);
    assert.ok(Math.abs(chosen - 35) < 1.5, `the panel follows the drag (got ${chosen})`);

    // Tabs switch; the history tab lists this thread as the current one.
    await panel.getByRole("tab", { name: labels.history }).click();
    assert.equal(await panel.getAttribute("data-active-tab"), "history");
    await panel.locator(".lu-history-row[aria-current='true']", { hasText: "hello panel" }).waitFor({ timeout: 20_000 });
    await panel.getByRole("tab", { name: labels.status }).click();
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, `desktop-right-panel-${locale}.png`) });

    // Closing gives the page back to the conversation; opening restores the panel.
    await page.getByTestId("right-panel-close").click();
    await panel.waitFor({ state: "detached" });
    await page.getByTestId("right-panel-open").click();
    await panel.waitFor();
    assert.ok(Math.abs((await panelShare(page)) - 35) < 1.5, "the panel reopens at its width");

    // The width belongs to the thread and survives a reload of the window.
    await page.reload({ waitUntil: "domcontentloaded" });
    await page.locator(`[data-testid="chat-page"]:visible[data-thread-id="${threadId}"]`).waitFor({ timeout: 30_000 });
    await page.getByTestId("right-panel").waitFor({ timeout: 10_000 });
    assert.ok(Math.abs((await panelShare(page)) - 35) < 1.5, "the remembered width is restored");
    assert.deepEqual(problems, []);
  } catch (error) {
    const page = browser && (await mainWindowPage(browser).catch(() => undefined));
    mkdirSync(ARTIFACTS, { recursive: true });
    await page?.screenshot({ path: join(ARTIFACTS, `desktop-right-panel-failure-${locale}.png`) }).catch(() => undefined);
    error.message += `\n--- page problems ---\n${problems.join("\n")}\n--- program output ---\n${desktop?.output() ?? ""}`;
    throw error;
  } finally {
    await browser?.close().catch(() => undefined);
    await desktop?.stop();
    model.stop();
    home.remove();
  }
}

describe("the chat page's right panel in the whole program", () => {
  it("works in English", async () => {
    await runRightPanel("en-US");
  });

  it("works in Chinese", async () => {
    await runRightPanel("zh-CN");
  });
});
