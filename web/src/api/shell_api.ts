// Boot, windows and the desktop shell's system hooks.
import { commandWrapper, previewValue } from "./command_wrapper";
import {
  asEnum,
  asFlag,
  asNumber,
  asRecord,
  asText,
  asTextList,
  asTextOrNull,
  isFiniteNumber,
} from "./normalize";
import { invokeCommand, isDesktopRuntime } from "./runtime";

export interface DesktopBootInfo {
  runtime: string;
  shell: string;
  version: string;
  platform: string;
}

export const BROWSER_PREVIEW_BOOT_INFO: DesktopBootInfo = Object.freeze({
  runtime: "browser-preview",
  shell: "browser-preview",
  version: "preview",
  platform: "web",
});

const UNKNOWN_DESKTOP_BOOT_INFO: DesktopBootInfo = Object.freeze({
  runtime: "zazava-desktop",
  shell: "desktop-shell",
  version: "unknown",
  platform: "desktop",
});

export async function getDesktopBootInfo(): Promise<DesktopBootInfo> {
  if (!isDesktopRuntime()) return { ...BROWSER_PREVIEW_BOOT_INFO };
  try {
    const raw = asRecord(await invokeCommand("get_boot_info"));
    return {
      runtime: asText(raw.runtime) || UNKNOWN_DESKTOP_BOOT_INFO.runtime,
      shell: asText(raw.shell) || UNKNOWN_DESKTOP_BOOT_INFO.shell,
      version: asText(raw.version) || UNKNOWN_DESKTOP_BOOT_INFO.version,
      platform: asText(raw.platform) || UNKNOWN_DESKTOP_BOOT_INFO.platform,
    };
  } catch {
    return { ...UNKNOWN_DESKTOP_BOOT_INFO };
  }
}

/** Tells the native side that the main page has rendered; it then shows the window. */
export async function markMainWindowReady(): Promise<unknown> {
  if (!isDesktopRuntime()) return false;
  return invokeCommand("mark_main_window_ready");
}

export type WindowKind = "main" | "detachedTab";

export interface WindowContext {
  id: string;
  kind: WindowKind;
  tabId: string | null;
}

export const DEFAULT_WINDOW_CONTEXT: WindowContext = Object.freeze({ id: "main", kind: "main", tabId: null });

export function normalizeWindowContext(value: unknown): WindowContext {
  const raw = asRecord(value);
  return {
    id: asTextOrNull(raw.id) ?? "main",
    kind: asEnum<WindowKind>(raw.kind, ["main", "detachedTab"], "main"),
    tabId: asTextOrNull(raw.tabId),
  };
}

export const getWindowContext = commandWrapper("get_window_context", [], {
  preview: () => ({ ...DEFAULT_WINDOW_CONTEXT }),
  normalize: normalizeWindowContext,
});

export const markDetachedWindowReady = commandWrapper("mark_detached_window_ready", [], {
  normalize: normalizeWindowContext,
});

export const quitApp = commandWrapper("app_quit", []);
export const openCurrentWebviewDevtools = commandWrapper("open_current_webview_devtools", []);

export const takePendingWorkspaceOpenPaths = commandWrapper("take_pending_workspace_open_paths", [], {
  preview: previewValue<string[]>([]),
  normalize: (raw) => asTextList(raw),
});

export interface SleepPreventionStatus {
  platform: string;
  supported: boolean;
  active: boolean;
  leaseCount: number;
  reason: string | null;
}

export const setSystemSleepPreventionLease = commandWrapper<SleepPreventionStatus>(
  "system_sleep_prevention_update",
  ["sourceId", "active"],
  {
    preview: () => ({
      platform: "browser",
      supported: false,
      active: false,
      leaseCount: 0,
      reason: "not-desktop-runtime",
    }),
    normalize: (value) => {
      const raw = asRecord(value);
      return {
        platform: asText(raw.platform) || "unknown",
        supported: asFlag(raw.supported),
        active: asFlag(raw.active),
        leaseCount: asNumber(raw.leaseCount),
        reason: asTextOrNull(raw.reason),
      };
    },
  },
);

export async function setTaskbarAttentionBadge(input: { count: unknown; hasError?: unknown }): Promise<void> {
  if (!isDesktopRuntime()) return;
  const count = isFiniteNumber(input.count) ? Math.max(0, Math.trunc(input.count)) : 0;
  await invokeCommand("set_taskbar_attention_badge", { count, hasError: Boolean(input.hasError) });
}

export async function sendTabSystemNotification(request: {
  title?: unknown;
  body?: unknown;
  tabId?: unknown;
}): Promise<boolean> {
  if (!isDesktopRuntime()) return false;
  await invokeCommand("send_tab_system_notification", {
    request: { title: request.title ?? null, body: request.body ?? null, tabId: request.tabId ?? null },
  });
  return true;
}

export async function syncCurrentWindowVirtualDesktop(): Promise<string | null> {
  if (!isDesktopRuntime()) return null;
  return asTextOrNull(await invokeCommand("sync_current_window_virtual_desktop"));
}

export async function correctVoiceInputText(input: Record<string, unknown>): Promise<string> {
  const text = asText(input.text).trim();
  if (!isDesktopRuntime() || text.length === 0) return text;
  const answer = await invokeCommand("voice_input_correct_text", {
    text,
    locale: input.locale ?? null,
    providerId: input.providerId ?? null,
    supplierId: input.supplierId ?? null,
    modelId: input.modelId ?? null,
    prompt: input.prompt ?? null,
    timeoutMs: input.timeoutMs ?? null,
  });
  const corrected = asText(answer).trim();
  return corrected.length > 0 ? corrected : text;
}
