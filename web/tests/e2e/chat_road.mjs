// What the chat-road browser tests share: the texts they look for in each
// language, the check that no text key or text of the other language shows,
// and typing into the visible chat page's composer.
import assert from "node:assert/strict";

export const CHAT_ROAD_TEXTS = {
  "en-US": {
    pendingQueue: "Pending Queue",
    allow: "Allow",
    approvalTitle: "Command approval",
    recentThreads: "Recent Threads",
    foreign: ["待发送队列", "你今天要构建什么", "允许", "最近会话"],
  },
  "zh-CN": {
    pendingQueue: "待发送队列",
    allow: "允许",
    approvalTitle: "命令执行审批",
    recentThreads: "最近会话",
    foreign: ["Pending Queue", "What are you building today", "Send a message", "Recent Threads"],
  },
};

/** Dotted lower-case words such as "app.tab.close" are translation keys that leaked into the page. */
const KEY_PATTERN = /\b[a-z][a-zA-Z]+(?:\.[a-z][a-zA-Z]+){2,}\b/;

/** No untranslated key and none of the other language's texts in `text` (a page's visible text). */
export function assertTranslated(text, locale, where) {
  assert.doesNotMatch(text, KEY_PATTERN, `no untranslated key on ${where}`);
  for (const foreign of CHAT_ROAD_TEXTS[locale].foreign) assert.ok(!text.includes(foreign), `"${foreign}" does not appear on ${where} in ${locale}`);
}

export async function typeInComposer(page, text) {
  const input = page.locator('[data-testid="chat-page"]:visible [data-testid="composer-input"]');
  await input.click();
  await page.keyboard.type(text);
}
