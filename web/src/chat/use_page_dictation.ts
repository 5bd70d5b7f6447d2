// The chat page's side of dictation: one controller per page, its state for
// the composer, the push-to-talk hotkey, and delivering transcripts into
// the composer that started the dictation (the main one or the side chat's).
import { useEffect, useMemo, useRef } from "react";
import { useStore } from "zustand";
import type { AppSettings } from "../api/settings/app_settings";
import { isDesktopRuntime } from "../api/runtime";
import type { DictationControls } from "../composer/composer_view";
import type { AppLocale } from "../i18n/locale";
import { voiceInputErrorText } from "../i18n/voice_input_errors";
import { hotkeyLabelMatches } from "../shell/hotkey_match";
import { createSoundPlayerSlot, playNotificationSound } from "../shell/attention/notification_sounds";
import { DictationController } from "./dictation";

const TEXT_ENTRY = 'input, textarea, select, button, [contenteditable="true"], [role="button"], [role="textbox"]';

export function usePageDictation(options: {
  tabId: string;
  locale: AppLocale;
  settings: AppSettings;
  active: boolean;
  initializing: boolean;
  previewMode: boolean;
  insertText: (text: string) => void;
  /** A transcript for the side chat's composer. */
  insertSideText: (text: string) => void;
  focusComposer: () => void;
}): DictationControls & { side: DictationControls } {
  const latest = useRef(options);
  latest.current = options;
  const controller = useMemo(() => {
    const slot = createSoundPlayerSlot();
    return new DictationController({
      ownerId: options.tabId,
      locale: options.locale,
      settings: () => latest.current.settings,
      playSound: (url, volume) => playNotificationSound(url, volume, slot),
    });
    // One controller for the page's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    controller.start();
    return () => controller.stop();
  }, [controller]);
  const view = useStore(controller.store);

  // A transcript goes to the composer that started the dictation, at its selection.
  useEffect(() => {
    if (view.transcript === null) return;
    const text = controller.consumeTranscript(view.target);
    if (!text) return;
    if (view.target === "main") latest.current.insertText(text);
    else latest.current.insertSideText(text);
  }, [controller, view.transcript, view.target]);

  const available = isDesktopRuntime() && !options.previewMode;

  // Push to talk: the hotkey toggles on the active tab, its release stops.
  useEffect(() => {
    let held = false;
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      if (event.repeat || event.defaultPrevented || held || !hotkeyLabelMatches(event, current.settings.voiceInputHotkey)) return;
      if (!current.active || current.initializing || !available || controller.store.getState().state !== "idle" || !document.hasFocus()) return;
      if (document.querySelector('[aria-modal="true"]')) return;
      const focused = document.activeElement;
      const inComposer = focused instanceof Element && focused.closest(".lu-composer") !== null;
      if (!inComposer && focused instanceof Element && focused !== document.body && focused.matches(TEXT_ENTRY)) return;
      event.preventDefault();
      held = true;
      controller.setTarget("main");
      current.focusComposer();
      controller.toggle();
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (!held || !hotkeyLabelMatches(event, latest.current.settings.voiceInputHotkey)) return;
      held = false;
      controller.release();
    };
    const onBlur = () => {
      if (!held) return;
      held = false;
      controller.release();
    };
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
    };
  }, [controller, available]);

  const controlsFor = (target: "main" | "side"): DictationControls => ({
    available,
    initializing: options.initializing,
    state: view.target === target ? view.state : "idle",
    level: view.target === target ? view.level : 0,
    downloading: view.modelStatus?.state === "downloading",
    error: view.error && view.target === target ? voiceInputErrorText(view.error, options.locale) : null,
    onToggle: () => {
      // One dictation per page: a running one belongs to the composer that started it.
      if (controller.store.getState().state === "idle") controller.setTarget(target);
      controller.toggle();
    },
    onCancel: () => void controller.cancel(),
    onClearError: () => controller.clearError(),
  });
  return { ...controlsFor("main"), side: controlsFor("side") };
}
