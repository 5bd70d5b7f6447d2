// Watches the tabs of this window for replies that complete and sessions
// that fail while the user looks elsewhere, and tells the user once.
import { useEffect } from "react";
import { create } from "zustand";
import { browserLanguage, resolveAppLocale } from "../../i18n/locale";
import { useAppShellStore } from "../app_store";
import { toast } from "../modal/toast_store";
import { activateTab, useChatTabsStore } from "../tabs/chat_tabs_store";
import type { ChatTab } from "../tabs/tab_model";
import { applyAttentionEvents, cutLabel, detectAttentionEvents, getAttentionText, notifyTab, syncTaskbarBadge, type AttentionRecord, type ObservedTab } from "./tab_attention";

export const useTabAttentionStore = create<{ records: Record<string, AttentionRecord> }>(() => ({ records: {} }));

function isSeen(tab: ChatTab): boolean {
  const shell = useAppShellStore.getState();
  const context = shell.windowContext;
  if (tab.hostWindowId !== context.id || !shell.windowFocused) return false;
  if (context.kind === "detachedTab") return context.tabId === tab.id;
  return shell.screen === "chat" && shell.activeTabId === tab.id;
}

export function useTabAttention(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  useEffect(() => {
    if (!ready) return undefined;
    const observed = new Map<string, ObservedTab>();
    const check = () => {
      const shell = useAppShellStore.getState();
      const settings = shell.settings;
      const locale = resolveAppLocale(settings.appLanguage, shell.systemLocale ?? browserLanguage());
      const texts = getAttentionText(locale);
      const hosted = useChatTabsStore.getState().tabs.filter((tab) => tab.hostWindowId === shell.windowContext.id);
      const events = detectAttentionEvents(hosted, observed, isSeen);
      const badgesEnabled = settings.tabCompletionBadgeEnabled !== false && shell.windowContext.kind === "main";
      const previous = useTabAttentionStore.getState().records;
      const records = applyAttentionEvents(previous, events, hosted, isSeen, badgesEnabled);
      if (records !== previous) {
        useTabAttentionStore.setState({ records });
        if (shell.windowContext.kind === "main") syncTaskbarBadge(records, badgesEnabled);
      }
      for (const event of events) {
        const tab = hosted.find((entry) => entry.id === event.tabId);
        if (!tab) continue;
        if (shell.windowFocused && settings.tabCompletionToastEnabled !== false) {
          toast({
            variant: event.kind === "error" ? "destructive" : "default",
            title: event.kind === "error" ? texts.failedTitle : texts.completedTitle,
            description: cutLabel(tab.label),
            action: shell.windowContext.kind === "main" ? { altText: texts.open, label: texts.open, onClick: () => activateTab(tab.id) } : undefined,
          });
        } else if (!shell.windowFocused) {
          void notifyTab(tab, event.kind, texts, settings);
        }
      }
    };
    check();
    const unsubscribeTabs = useChatTabsStore.subscribe(check);
    const unsubscribeShell = useAppShellStore.subscribe((state, previous) => {
      if (state.activeTabId !== previous.activeTabId || state.screen !== previous.screen || state.windowFocused !== previous.windowFocused) check();
    });
    const onFocus = () => useAppShellStore.getState().set({ windowFocused: true });
    const onBlur = () => useAppShellStore.getState().set({ windowFocused: false });
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    return () => {
      unsubscribeTabs();
      unsubscribeShell();
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
    };
  }, [ready]);
}
