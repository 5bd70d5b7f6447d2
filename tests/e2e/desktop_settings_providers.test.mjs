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
// is never shown back. The same in English and in Chinese.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";
import { assertTranslated, typeInComposer } from "../../web/tests/e2e/chat_road.mjs";
import { connectOverCdp, finishOnboarding } from "../../web/tests/e2e/chromium.mjs";
import { makeGitRepository, writeFolderDialog } from "./desktop_chat_setup.mjs";
import { annotateRunFailure, invoke, mainWindowPage, makeHome, startDesktop, startFakeSupplier, watchProblems } from "./desktop_program.mjs";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ARTIFACTS = process.env.ZAZAVA_E2E_ARTIFACTS ?? join(repoRoot, "build", "test-artifacts");
const SUPPLIER_KEY = "sk-settings-e2e-4f1c9a";
const ANSWER = "Hello from the supplier set up in the settings.";

const SYSTEM_LOCALES = { "en-US": "en_US.UTF-8", "zh-CN": "zh_CN.UTF-8" };
const TEXTS = {
  "en-US": { settings: "Settings", providers: "Providers", suppliers: "Suppliers", defaultBadge: "Default", active: "Active provider" },
  "zh-CN": { settings: "设置", providers: "Providers", suppliers: "提供商", defaultBadge: "默认", active: "当前 Provider" },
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

async function runSettingsRoad(locale) {
  const texts = TEXTS[locale];
  const home = makeHome();
  const repository = join(home.root, "demo-project");
  makeGitRepository(repository);
  const model = await startFakeSupplier(home, "fake_responses_server.py", [{ kind: "text", text: ANSWER }], SUPPLIER_KEY);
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
    const page = await mainWindowPage(browser);
    watchProblems(page, problems);
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
    await page.waitForFunction((lang) => document.documentElement.lang === lang, locale, { timeout: 10_000 });
    await finishOnboarding(page);
    // The first-project prompt waits until the model is set up.
    await page.getByTestId("add-project-close").click({ timeout: 20_000 });
    await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout: 10_000 });

    // Settings: only the built sections are listed; the suppliers page first.
    await page.getByTestId("navigation-rail").getByRole("button", { name: texts.settings, exact: true }).click();
    const panel = page.getByTestId("settings-panel");
    await panel.waitFor({ state: "visible", timeout: 10_000 });
    await panel.getByTestId("settings-nav-suppliers").click();
    await panel.getByTestId("suppliers-page").waitFor({ timeout: 10_000 });
    await panel.getByTestId("settings-title").getByText(texts.suppliers, { exact: true }).waitFor();

    await addSupplier(page, { name: "fake-responses", baseUrl: model.baseUrl, wireApi: "responses", key: SUPPLIER_KEY });
    await addSupplier(page, { name: "fake-chat", baseUrl: "http://127.0.0.1:9/v1", wireApi: "chat/completions" });
    assert.equal(await panel.getByTestId("settings-nav-suppliers").innerText().then((text) => text.includes("2")), true, "the navigation counts two suppliers");

    // The saved key is never shown back, not even in the editor.
    await panel.locator('[data-testid="supplier-card"]', { hasText: "fake-responses" }).getByRole("button").click();
    const token = panel.getByTestId("supplier-editor").getByTestId("supplier-token");
    assert.equal(await token.inputValue(), "");
    assert.equal(await token.getAttribute("type"), "password");
    assert.ok(!(await panel.innerText()).includes(SUPPLIER_KEY), "the key does not show on the page");
    await page.keyboard.press("Escape");
    await panel.getByTestId("supplier-editor").waitFor({ state: "detached" });
    await panel.waitFor({ state: "visible" });

    // A provider on the Responses supplier, made the default.
    await panel.getByTestId("settings-nav-providers").click();
    await panel.getByTestId("provider-new").click();
    const providerEditor = panel.getByTestId("provider-editor");
    await providerEditor.getByTestId("provider-name").fill("fake-provider");
    await providerEditor.getByTestId("provider-default-supplier").selectOption({ label: "fake-responses" });
    await providerEditor.getByTestId("provider-model").fill("fake-model");
    await providerEditor.getByTestId("provider-submit").click();
    await providerEditor.waitFor({ state: "detached", timeout: 10_000 });
    const card = panel.locator('[data-testid="provider-card"]', { hasText: "fake-provider" });
    await card.getByRole("button").click();
    await panel.getByTestId("provider-toggle-default").click();
    await card.getByText(texts.defaultBadge, { exact: true }).waitFor({ timeout: 10_000 });
    await page.keyboard.press("Escape");
    await panel.getByTestId("settings-active-provider").getByText("fake-provider").waitFor({ timeout: 10_000 });
    assertTranslated(await panel.innerText(), locale, "the settings panel");
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, `desktop-settings-providers-${locale}.png`) });

    const stored = await invoke(page, "get_supplier_store");
    const chatSupplier = stored.suppliers.find((entry) => entry.name === "fake-chat");
    assert.equal(chatSupplier.wireApi ?? chatSupplier.wire_api, "chat/completions");

    // Close the settings; add the workspace; chat.
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "hidden", timeout: 10_000 });
    await page.getByTestId("home-new-project").click({ timeout: 10_000 });
    await page.getByTestId("add-project-browse").click({ timeout: 20_000 });
    await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout: 20_000 });
    await page.getByTestId("new-thread-button").click({ timeout: 20_000 });
    const chat = page.locator('[data-testid="chat-page"]:visible');
    await page.locator('[data-testid="chat-page"]:visible[data-phase="ready"]').waitFor({ timeout: 60_000 });
    await typeInComposer(page, "hello supplier");
    await page.keyboard.press("Enter");
    await chat.locator('[data-testid="message-assistant"]', { hasText: ANSWER }).waitFor({ timeout: 60_000 });

    const asked = model.requests().filter((request) => request.path.endsWith("/responses"));
    assert.ok(asked.length > 0, "the agent asked the supplier set up in the settings");
    for (const request of asked) assert.equal(request.authorization, `Bearer ${SUPPLIER_KEY}`);
    assert.ok(JSON.stringify(asked.at(-1).body.input).includes("hello supplier"));
    assert.equal(asked.at(-1).body.model, "fake-model");
    assert.deepEqual(problems, []);
  } catch (error) {
    await annotateRunFailure(error, { browser, desktop, problems, artifacts: ARTIFACTS, name: `desktop-settings-providers-failure-${locale}` });
    throw error;
  } finally {
    await browser?.close().catch(() => undefined);
    await desktop?.stop();
    model.stop();
    home.remove();
  }
}

describe("a new user sets up a model supplier on the settings pages", () => {
  it("works in English", async () => {
    await runSettingsRoad("en-US");
  });

  it("works in Chinese", async () => {
    await runSettingsRoad("zh-CN");
  });
});
