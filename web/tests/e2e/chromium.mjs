// Headless Debian Chromium for end-to-end tests, driven by playwright-core.
// The flags keep a machine without internet quiet (no background fetches,
// no component updates, no QUIC probes); playwright gives every launch a
// fresh profile folder.
import { existsSync } from "node:fs";
import { chromium } from "playwright-core";

export const CHROMIUM_PATH = process.env.ZAZAVA_CHROMIUM ?? "/usr/bin/chromium";

export const QUIET_CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export async function launchChromium(options = {}) {
  if (!existsSync(CHROMIUM_PATH)) {
    throw new Error(`Chromium not found at ${CHROMIUM_PATH}; run scripts/setup (Debian package "chromium")`);
  }
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...QUIET_CHROMIUM_ARGS, ...(options.args ?? [])],
    timeout: options.timeout ?? 30_000,
  });
}

/** Opens a page at the URL and gathers its console errors and page errors. */
export async function openPage(browser, url, options = {}) {
  const context = await browser.newContext({ locale: options.locale ?? "en-US", viewport: options.viewport });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.goto(url, { waitUntil: "domcontentloaded" });
  return { context, page, problems };
}

/**
 * Attaches to a Chromium that someone else started with an explicit
 * --remote-debugging-port (the desktop program's UI browser in whole-program
 * tests). Closing the returned browser only detaches.
 */
export async function connectOverCdp(port, options = {}) {
  return chromium.connectOverCDP(`http://127.0.0.1:${port}`, { timeout: options.timeout ?? 30_000 });
}

/**
 * A new user's first start shows onboarding and then asks for a first
 * project; tests about other screens put both aside the way a user would
 * ("Set up later", then closing the project dialog).
 */
export async function finishFirstRun(page, { timeout = 20_000 } = {}) {
  await finishOnboarding(page, { timeout });
  await page.getByTestId("add-project-close").click({ timeout });
  await page.getByTestId("add-project-dialog").waitFor({ state: "detached", timeout });
}

/** Puts a new user's onboarding aside ("Set up later"); the first-project prompt follows. */
export async function finishOnboarding(page, { timeout = 20_000 } = {}) {
  await page.getByTestId("onboarding-skip").click({ timeout });
  await page.getByTestId("onboarding-dialog").waitFor({ state: "detached", timeout });
}
