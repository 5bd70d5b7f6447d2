// The inputs a chat page gives its session, for tests: one workspace already
// connected under the tab's attached session, no thread, English texts.
import { vi } from "vitest";
import { createDefaultAppSettings } from "../../api/settings/app_settings";
import type { ChatSessionInputs } from "../chat_session";

export const TEST_SESSION = "attached::tab::tab-1";

export function sessionInputs(overrides: Partial<ChatSessionInputs> = {}): ChatSessionInputs {
  return {
    tabId: "tab-1",
    workspace: { id: "ws-1", name: "demo", path: "/tmp/demo", connectedProfileIds: [TEST_SESSION] },
    profileId: "__default__",
    supplierId: null,
    realProviderOverride: null,
    tabServiceTier: null,
    accessMode: "default",
    threadId: null,
    terminalRuntimeModeOverride: null,
    locale: "en-US",
    appSettings: createDefaultAppSettings(),
    threads: [],
    initialEnvironmentProfileIds: null,
    onTabUpdate: vi.fn(),
    onViewStateChange: vi.fn(),
    onRefreshThreads: vi.fn(),
    ...overrides,
  };
}
