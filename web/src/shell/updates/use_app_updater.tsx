// The main window's updater: created once its window context is ready (in
// the desktop shell only), checked silently at start and with an announcement
// on every updater-check event; its notices are toasts.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { listenUpdaterCheck } from "../../api/events";
import { isDesktopRuntime } from "../../api/runtime";
import { browserLanguage, resolveAppLocale } from "../../i18n/locale";
import { useAppShellStore } from "../app_store";
import { toast } from "../modal/toast_store";
import { placePopover } from "../tabs/tab_strip_layout";
import { AppUpdater, type UpdaterServices, type UpdaterState } from "./app_updater";
import { getUpdateText } from "./update_texts";
import { desktopUpdaterServices, updaterPluginAvailable } from "./updater_services";

const holder = createStore<{ updater: AppUpdater | null }>(() => ({ updater: null }));
const IDLE: UpdaterState = { stage: "idle", version: null, isLatest: false, downloadedBytes: 0, totalBytes: null, error: null };

function texts() {
  const { settings, systemLocale } = useAppShellStore.getState();
  return getUpdateText(resolveAppLocale(settings.appLanguage, systemLocale ?? browserLanguage()));
}

export function createShellUpdater(services: UpdaterServices): AppUpdater {
  const updater: AppUpdater = new AppUpdater(services, {
    checking: () => toast({ title: texts().title, description: texts().checking }),
    latest: () => toast({ title: texts().title, description: texts().latest }),
    ready: (version) => toast({ title: texts().title, description: texts().ready(version), action: { altText: texts().update, label: texts().update, onClick: () => void updater.startUpdate() } }),
    failed: (message) => toast({ variant: "destructive", title: texts().failed, description: message, action: { altText: texts().retry, label: texts().retry, onClick: () => void updater.startUpdate() } }),
  });
  return updater;
}

export function useAppUpdater(): void {
  const ready = useAppShellStore((state) => state.windowContextReady && state.windowContext.kind === "main");
  useEffect(() => {
    if (!ready || !isDesktopRuntime()) return undefined;
    const updater = createShellUpdater(desktopUpdaterServices());
    holder.setState({ updater });
    void updater.checkForUpdates({ announceNoUpdate: false });
    const stop = listenUpdaterCheck(() => void updater.checkForUpdates({ announceNoUpdate: true }));
    return () => {
      stop();
      updater.dispose();
      holder.setState({ updater: null });
    };
  }, [ready]);
}

/** The updater as the settings' about page uses it: configured only where the shell has one. */
export function useSettingsUpdater(): { configured: boolean; state: UpdaterState; install: () => void } {
  const { updater, state } = useUpdaterState();
  return { configured: updater !== null && updaterPluginAvailable(), state, install: () => void updater?.startUpdate() };
}

function useUpdaterState(): { updater: AppUpdater | null; state: UpdaterState } {
  const updater = useStore(holder, (value) => value.updater);
  const [fallback] = useState(() => createStore<UpdaterState>(() => IDLE));
  const state = useStore(updater?.store ?? fallback);
  return { updater, state };
}

/** The tab strip's update button: shown while an update is ready or failed. */
export function UpdateButton({ locale }: { locale: string }) {
  const { updater, state } = useUpdaterState();
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popoverRef = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState({ left: 8, top: 8 });
  const visible = updater !== null && (state.stage === "readyToInstall" || state.stage === "error");
  const width = Math.max(240, Math.min(360, (typeof window === "undefined" ? 376 : window.innerWidth) - 16));
  useLayoutEffect(() => {
    if (!open) return undefined;
    const place = () => {
      const rect = buttonRef.current?.getBoundingClientRect();
      if (rect) setPosition(placePopover(rect, { width, height: popoverRef.current?.offsetHeight ?? 160 }, { width: window.innerWidth, height: window.innerHeight }, 12));
    };
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setOpen(false);
    const onDown = (event: PointerEvent) => {
      if (!popoverRef.current?.contains(event.target as Node) && !buttonRef.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, [open, width]);
  useEffect(() => {
    if (!visible) setOpen(false);
  }, [visible]);
  if (!visible || updater === null) return null;
  const t = getUpdateText(locale);
  const title =
    state.stage === "downloading" ? t.updateDownloadingTitle : state.stage === "installing" ? t.updateInstallingTitle : state.stage === "restarting" ? t.updateRestartingTitle : state.stage === "error" ? t.updateFailedTitle : t.updateReadyTitle;
  const description = state.stage === "error" ? state.error || t.updateFailedTitle : ["downloading", "installing", "restarting"].includes(state.stage) ? t.updateWorkingDescription : t.updateReadyDescription(state.version);
  return (
    <>
      <button ref={buttonRef} type="button" className="lu-tab-action" data-testid="update-button" aria-label={title} onClick={() => setOpen((value) => !value)}>
        ⬆
      </button>
      {open ? (
        <div ref={popoverRef} className="lu-update-popover" role="dialog" aria-label={title} style={{ left: position.left, top: position.top, width }}>
          <strong>{title}</strong>
          <p>{description}</p>
          <span className="lu-update-channel">{t.updateStableChannel}</span>
          <div className="lu-tab-color-actions">
            <button type="button" onClick={() => setOpen(false)}>
              {t.updateLater}
            </button>
            {state.stage === "error" ? (
              <button type="button" onClick={() => void updater.checkForUpdates({ announceNoUpdate: true })}>
                {t.updateRetry}
              </button>
            ) : (
              <button type="button" onClick={() => void updater.startUpdate()}>
                {t.updateInstallAndRestart}
              </button>
            )}
          </div>
        </div>
      ) : null}
    </>
  );
}
