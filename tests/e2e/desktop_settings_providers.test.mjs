// A new user sets up a model supplier on the settings pages only: the real
// program with its front end, the real `codex app-server` and the fake
// model supplier (tests/fakes/fake_responses_server.py), whose key is known
// only to the test and typed into the supplier form. The agent's own home is
// empty: nothing outside the settings pages tells it where the model is.
//
// The user skips onboarding, opens the settings, adds a Responses supplier
// with its key and a chat-completions supplier, adds a provider on the
// Responses one and makes it the default, adds a workspace and chats; the
// fake supplier saw the key, and the answer shows in the chat. The saved key
// is never shown back. The same in English and in Chinese; and once with a
// supplier that only speaks Chat Completions, routed on the model-routing
// page (tests/fakes/fake_chat_supplier.py behind the real routing runtime).
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { assertTranslated, typeInComposer } from "../../web/tests/e2e/chat_road.mjs";
import { connectOverCdp, finishFirstRun } from "../../web/tests/e2e/chromium.mjs";
import { makeGitRepository, writeFolderDialog } from "./desktop_chat_setup.mjs";
import { annotateRunFailure, invoke, makeHome, openMainWindow, startDesktop, startFakeSupplier, waitFor } from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ARTIFACTS = process.env.ZAZAVA_E2E_ARTIFACTS ?? join(repoRoot, "build", "test-artifacts");
const SUPPLIER_KEY = "sk-settings-e2e-4f1c9a";
const ANSWER = "Hello from the supplier set up in the settings.";

const SYSTEM_LOCALES = { "en-US": "en_US.UTF-8", "zh-CN": "zh_CN.UTF-8" };
const TEXTS = {
  "en-US": { settings: "Settings", suppliers: "Suppliers", defaultBadge: "Default", configured: "configured" },
  "zh-CN": { settings: "设置", suppliers: "提供商", defaultBadge: "默认", configured: "已配置" },
};

async function addSupplier(page, { name, baseUrl, wireApi, key }) {
  const panel = page.getByTestId("settings-panel");
  await panel.getByTestId("supplier-new").click();
  const editor = panel.getByTestId("supplier-editor");
  await editor.getByTestId("supplier-name").fill(name);
  await editor.getByTestId("supplier-base-url").fill(baseUrl);
  await editor.getByTestId("supplier-wire-api").selectOption(wireApi);
  if (key) await editor.getByTestId("supplier-token").fill(key);
  await editor.getByTestId("supplier-submit").click();
  await editor.waitFor({ state: "detached", timeout: 10_000 });
  await panel.locator('[data-testid="supplier-card"]', { hasText: name }).waitFor({ timeout: 10_000 });
}

/**
 * A new user of the program in `locale`, with a fake supplier (`program`
 * answering `steps`, expecting SUPPLIER_KEY) and an empty agent home:
 * onboarding skipped and the first-project prompt put aside, then `road`
 * runs with the main window's page.
 */
async function asNewUser(locale, { program, steps, failureName }, road) {
  const home = makeHome();
  const repository = join(home.root, "demo-project");
  makeGitRepository(repository);
  const model = await startFakeSupplier(home, program, steps, SUPPLIER_KEY);
  writeFolderDialog(join(home.root, "bin"), repository);
  for (const folder of ["home", "codex-home"]) mkdirSync(join(home.root, folder), { recursive: true });
  Object.assign(home.env, {
    LANG: SYSTEM_LOCALES[locale],
    HOME: join(home.root, "home"),
    CODEX_HOME: join(home.root, "codex-home"),
    PATH: `${join(home.root, "bin")}:${home.env.PATH}`,
  });

  let desktop;
  let browser;
  const problems = [];
  try {
    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
    const page = await openMainWindow(browser, { locale, problems });
    // The first-project prompt waits until the model is set up.
    await finishFirstRun(page);
    await road({ page, model, texts: TEXTS[locale] });
    assert.deepEqual(problems, []);
  } catch (error) {
    await annotateRunFailure(error, { browser, desktop, problems, artifacts: ARTIFACTS, name: `${failureName}-${locale}` });
    throw error;
  } finally {
    await browser?.close().catch(() => undefined);
    await desktop?.stop();
    model.stop();
    home.remove();
  }
}

/** Opens the settings panel (from the navigation rail) on `section`. */
async function openSettingsSection(page, texts, section) {
  await page.getByTestId("navigation-rail").getByRole("button", { name: texts.settings, exact: true }).click();
  const panel = page.getByTestId("settings-panel");
  await panel.waitFor({ state: "visible", timeout: 10_000 });
  await panel.getByTestId(`settings-nav-${section}`).click();
  return panel;
}

/** Adds a provider on `supplierName` with the fake model and makes it the default. */
async function addDefaultProvider(panel, { name, supplierName, defaultBadge }) {
  await panel.getByTestId("settings-nav-providers").click();
  await panel.getByTestId("provider-new").click();
  const providerEditor = panel.getByTestId("provider-editor");
  await providerEditor.getByTestId("provider-name").fill(name);
  await providerEditor.getByTestId("provider-default-supplier").selectOption({ label: supplierName });
  await providerEditor.getByTestId("provider-model").fill("fake-model");
  await providerEditor.getByTestId("provider-submit").click();
  await providerEditor.waitFor({ state: "detached", timeout: 10_000 });
  const card = panel.locator('[data-testid="provider-card"]', { hasText: name });
  await card.getByRole("button").click();
  await panel.getByTestId("provider-toggle-default").click();
  await card.getByText(defaultBadge, { exact: true }).waitFor({ timeout: 10_000 });
  await panel.page().keyboard.press("Escape");
  await panel.getByTestId("settings-active-provider").getByText(name).waitFor({ timeout: 10_000 });
}

/** With the settings closed: adds the workspace, opens a chat, sends `message` and waits for `answer`. */
async function chatInNewWorkspace(page, message, answer) {
  await page.keyboard.press("Escape");
  await page.getByTestId("settings-panel").waitFor({ state: "hidden", timeout: 10_000 });
  await page.getByTestId("home-new-project").click({ timeout: 10_000 });
  await page.getByTestId("add-project-browse").click({ timeout: 20_000 });
  await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout: 20_000 });
  await page.getByTestId("new-thread-button").click({ timeout: 20_000 });
  const chat = page.locator('[data-testid="chat-page"]:visible');
  await page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]').waitFor({ timeout: 90_000 });
  await typeInComposer(page, message);
  await page.keyboard.press("Enter");
  await chat.locator('[data-testid="message-assistant"]', { hasText: answer }).waitFor({ timeout: 90_000 });
}

function runSettingsRoad(locale) {
  return asNewUser(locale, { program: "fake_responses_server.py", steps: [{ kind: "text", text: ANSWER }], failureName: "desktop-settings-providers-failure" }, async ({ page, model, texts }) => {
    // Only the built sections are listed; the suppliers page first.
    const panel = await openSettingsSection(page, texts, "suppliers");
    await panel.getByTestId("suppliers-page").waitFor({ timeout: 10_000 });
    await panel.getByTestId("settings-title").getByText(texts.suppliers, { exact: true }).waitFor();

    await addSupplier(page, { name: "fake-responses", baseUrl: model.baseUrl, wireApi: "responses", key: SUPPLIER_KEY });
    await addSupplier(page, { name: "fake-chat", baseUrl: "http://127.0.0.1:9/v1", wireApi: "chat/completions" });
    assert.ok((await panel.getByTestId("settings-nav-suppliers").innerText()).includes("2"), "the navigation counts two suppliers");

    // The saved key is never shown back, not even in the editor.
    await panel.locator('[data-testid="supplier-card"]', { hasText: "fake-responses" }).getByRole("button").click();
    const token = panel.getByTestId("supplier-editor").getByTestId("supplier-token");
    assert.equal(await token.inputValue(), "");
    assert.equal(await token.getAttribute("type"), "password");
    assert.ok(!(await panel.innerText()).includes(SUPPLIER_KEY), "the key does not show on the page");
    await page.keyboard.press("Escape");
    await panel.getByTestId("supplier-editor").waitFor({ state: "detached" });
    await panel.waitFor({ state: "visible" });

    await addDefaultProvider(panel, { name: "fake-provider", supplierName: "fake-responses", defaultBadge: texts.defaultBadge });
    assertTranslated(await panel.innerText(), locale, "the settings panel");
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, `desktop-settings-providers-${locale}.png`) });
    const stored = await invoke(page, "get_supplier_store");
    assert.equal(stored.suppliers.find((entry) => entry.name === "fake-chat").wireApi, "chat/completions");

    await chatInNewWorkspace(page, "hello supplier", ANSWER);
    const asked = model.requests().filter((request) => request.path.endsWith("/responses"));
    assert.ok(asked.length > 0, "the agent asked the supplier set up in the settings");
    for (const request of asked) assert.equal(request.authorization, `Bearer ${SUPPLIER_KEY}`);
    assert.ok(JSON.stringify(asked.at(-1).body.input).includes("hello supplier"));
    assert.equal(asked.at(-1).body.model, "fake-model");
  });
}

/**
 * The same with a supplier that only speaks Chat Completions: added on the
 * suppliers page, routed on the model-routing page (runtime on, started when
 * a session needs it, the custom preset), made the default provider; the
 * chat runs through the local routing runtime to the supplier.
 */
function runChatCompletionsRoad(locale) {
  const steps = [{ kind: "deltas", deltas: ["Hello from ", "the chat-only supplier"] }];
  return asNewUser(locale, { program: "fake_chat_supplier.py", steps, failureName: "desktop-settings-chat-failure" }, async ({ page, model, texts }) => {
    const panel = await openSettingsSection(page, texts, "suppliers");
    await addSupplier(page, { name: "fake-chat", baseUrl: model.baseUrl, wireApi: "chat/completions", key: SUPPLIER_KEY });

    await panel.getByTestId("settings-nav-zelm").click();
    const zelm = panel.getByTestId("zelm-page");
    await zelm.getByTestId("zelm-enable").check({ force: true });
    await zelm.getByTestId("zelm-auto-start").check({ force: true });
    await zelm.getByTestId("zelm-route-preset").selectOption("custom");
    await zelm.locator('[data-testid="zelm-supplier-card"]', { hasText: "fake-chat" }).getByText(texts.configured).waitFor({ timeout: 10_000 });
    await waitFor(
      async () => {
        const stored = await invoke(page, "get_zelm_store");
        return stored.runtime?.enabled && stored.runtime?.autoStart && stored.suppliers?.some((route) => route.providerType === "custom" && route.enabled);
      },
      { timeout: 10_000, what: "the saved model-routing store" },
    );

    await addDefaultProvider(panel, { name: "chat-provider", supplierName: "fake-chat", defaultBadge: texts.defaultBadge });

    // The supplier test, with a real call through the routing runtime.
    await panel.getByTestId("settings-nav-zelm").click();
    await zelm.getByTestId("zelm-test-live").check({ force: true });
    await zelm.getByTestId("zelm-test-run").click();
    await zelm.locator('[data-testid="zelm-test-result"][data-status="pass"]').waitFor({ timeout: 60_000 });

    await chatInNewWorkspace(page, "hello chat supplier", "Hello from the chat-only supplier");
    const asked = model.requests().filter((request) => request.path.endsWith("/chat/completions"));
    assert.ok(asked.length > 0, "the routing runtime asked the chat supplier");
    for (const request of asked) assert.equal(request.authorization, `Bearer ${SUPPLIER_KEY}`);
  });
}

describe("a new user sets up a model supplier on the settings pages", () => {
  it("works in English", async () => {
    await runSettingsRoad("en-US");
  });

  it("works in Chinese", async () => {
    await runSettingsRoad("zh-CN");
  });

  it("chats through a chat-completions supplier routed on the settings pages", async () => {
    await runChatCompletionsRoad("en-US");
  });
});
