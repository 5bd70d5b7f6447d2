// Configuration-import links: the main window takes the links the native side
// holds (at start and on every request event), reads each strictly, queues the
// accepted ones and hands the head of the queue to the settings panel.
import { useEffect } from "react";
import { appLog } from "../../api/app_log";
import { takePendingConfigImportUrls } from "../../api/command_table";
import { listenConfigImportRequested } from "../../api/events";
import type { JsonRecord } from "../../api/normalize";
import { isCommandUnavailable, isDesktopRuntime } from "../../api/runtime";
import { browserLanguage, resolveAppLocale } from "../../i18n/locale";
import { useAppShellStore } from "../app_store";
import { toast } from "../modal/toast_store";
import { configImportSettingsSection, readConfigImportUrl, type ConfigImportDocument } from "./config_import_link";

export interface PendingConfigImport {
  request: ConfigImportDocument;
  revision: number;
}

/** The page's queue of accepted imports, in arrival order, with rising revisions. */
export class ConfigImportQueue {
  private items: PendingConfigImport[] = [];
  private nextRevision = 1;

  /** Reads the links; returns the messages of the rejected ones in order. */
  accept(urls: unknown[]): string[] {
    const rejected: string[] = [];
    for (const url of urls) {
      const reading = readConfigImportUrl(typeof url === "string" ? url : "");
      if (reading.ok) this.items.push({ request: reading.document, revision: this.nextRevision++ });
      else rejected.push(reading.message);
    }
    return rejected;
  }

  get head(): PendingConfigImport | null {
    return this.items[0] ?? null;
  }

  /** The settings applied or dismissed the import with this revision. */
  handled(revision: number): void {
    this.items = this.items.filter((item) => item.revision !== revision);
  }
}

const INVALID_TITLE = { "zh-CN": "无法导入配置", "en-US": "Configuration import failed" } as const;

export const configImportQueue = new ConfigImportQueue();

function invalidTitle(): string {
  const { settings, systemLocale } = useAppShellStore.getState();
  return INVALID_TITLE[resolveAppLocale(settings.appLanguage, systemLocale ?? browserLanguage())];
}

/** Routes the head of the queue to the settings section that applies it. */
export function routeConfigImportHead(): void {
  const state = useAppShellStore.getState();
  const head = configImportQueue.head;
  if (head === null || !state.settingsHydrated || !state.windowContextReady || state.windowContext.kind !== "main" || state.screen === "splash") return;
  if (state.configImportRequest?.revision === head.revision) return;
  state.set({
    settingsSectionRequest: { section: configImportSettingsSection(head.request.kind), revision: head.revision },
    configImportRequest: { request: head.request as unknown as JsonRecord, revision: head.revision },
    settingsPanelMounted: true,
    screen: "settings",
  });
}

/** Called by the settings panel when an import was applied or dismissed. */
export function onConfigImportRequestHandled(revision: number): void {
  configImportQueue.handled(revision);
  const state = useAppShellStore.getState();
  if (state.configImportRequest?.revision === revision) state.set({ configImportRequest: null });
  routeConfigImportHead();
}

async function collect(): Promise<void> {
  let urls: unknown[];
  try {
    const answer = await takePendingConfigImportUrls();
    urls = Array.isArray(answer) ? answer : [];
  } catch (error) {
    // A build without configuration import has no links to hand over.
    if (!isCommandUnavailable(error)) toast({ variant: "destructive", title: invalidTitle(), description: error instanceof Error ? error.message : String(error) });
    return;
  }
  for (const message of configImportQueue.accept(urls)) {
    appLog("warn", "config-import", "rejected config import link", message);
    toast({ variant: "destructive", title: invalidTitle(), description: message });
  }
  routeConfigImportHead();
}

export function useConfigImportLinks(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  const isMain = useAppShellStore((state) => state.windowContext.kind === "main");
  const hydrated = useAppShellStore((state) => state.settingsHydrated);
  const splash = useAppShellStore((state) => state.screen === "splash");
  useEffect(() => {
    if (!ready || !isMain || !isDesktopRuntime()) return undefined;
    void collect();
    return listenConfigImportRequested(() => void collect());
  }, [ready, isMain]);
  useEffect(() => {
    if (hydrated && !splash) routeConfigImportHead();
  }, [hydrated, splash]);
}
