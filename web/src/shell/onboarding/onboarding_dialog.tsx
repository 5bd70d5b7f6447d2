// The first-run onboarding: a working Codex CLI, the colour theme, and how
// completions are announced. Each choice is saved at once; a failed save puts
// the previous settings back.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { AppSettings } from "../../api/settings/app_settings";
import { useI18n } from "../../i18n/use_i18n";
import { sendSystemNotification } from "../attention/system_notification";
import { useCodexCliReadiness } from "./codex_readiness";
import { getOnboardingText } from "./onboarding_texts";

/** The floating island exists only where the browser names Windows or macOS. */
export function dynamicIslandSupported(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): boolean {
  return /Windows|Mac OS X|Macintosh/i.test(userAgent);
}

export type NotificationChoice = "island" | "system" | null;

export function selectedNotificationChoice(settings: Record<string, unknown>, islandSupported: boolean): NotificationChoice {
  if (islandSupported && settings.dynamicIslandEnabled === true) return "island";
  if (settings.tabCompletionSystemNotificationEnabled === true) return "system";
  return null;
}

export interface OnboardingDialogProps {
  open: boolean;
  appSettings: AppSettings;
  workspaceCount: number;
  /** Saves a settings patch and answers the stored record; rejects on failure. */
  onPersistAppSettings: (patch: Partial<AppSettings>) => Promise<void>;
  onComplete: () => Promise<void>;
  onSkip: () => Promise<void>;
}

export function OnboardingDialog(props: OnboardingDialogProps) {
  const { locale } = useI18n();
  const texts = getOnboardingText(locale);
  const [step, setStep] = useState(0);
  const [saving, setSaving] = useState(false);
  const [finishing, setFinishing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [testState, setTestState] = useState<"idle" | "sending" | "sent" | "failed">("idle");
  const readiness = useCodexCliReadiness(typeof props.appSettings.codexBin === "string" ? props.appSettings.codexBin : null, props.open);
  const rootRef = useRef<HTMLDivElement>(null);
  const islandSupported = dynamicIslandSupported();
  const choice = selectedNotificationChoice(props.appSettings, islandSupported);

  useEffect(() => {
    if (!props.open) return undefined;
    const previous = document.activeElement as HTMLElement | null;
    const timer = setTimeout(() => rootRef.current?.focus(), 40);
    return () => {
      clearTimeout(timer);
      previous?.focus?.();
    };
  }, [props.open]);
  useEffect(() => {
    if (!props.open) return undefined;
    const timer = setTimeout(() => rootRef.current?.focus(), 40);
    return () => clearTimeout(timer);
  }, [step, props.open]);
  if (!props.open) return null;

  const save = (patch: Partial<AppSettings>) => {
    setSaving(true);
    setError(null);
    props
      .onPersistAppSettings(patch)
      .catch(() => setError(texts.saveFailed))
      .finally(() => setSaving(false));
  };
  const finish = (action: () => Promise<void>) => {
    setFinishing(true);
    action()
      .catch(() => setError(texts.saveFailed))
      .finally(() => setFinishing(false));
  };
  const canContinue = step === 0 ? readiness.usable : step === 1 ? true : choice !== null;
  const last = step === 2;
  const primary = () => {
    if (!canContinue || saving || finishing) return;
    if (last) finish(props.onComplete);
    else setStep((value) => value + 1);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === "Enter" && !event.nativeEvent.isComposing && !event.defaultPrevented) {
      const target = event.target as HTMLElement;
      if (["INPUT", "TEXTAREA", "BUTTON"].includes(target.tagName)) return;
      event.preventDefault();
      primary();
      return;
    }
    if (event.key === "Tab") {
      const focusable = [...(rootRef.current?.querySelectorAll<HTMLElement>("button:not([disabled]), input:not([disabled])") ?? [])];
      if (focusable.length === 0) return;
      const index = focusable.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (index <= 0 ? focusable.length - 1 : index - 1) : index === -1 || index === focusable.length - 1 ? 0 : index + 1;
      event.preventDefault();
      focusable[next]?.focus();
    }
  };

  const codexHeadline = !readiness.supported ? texts.codexUnsupported : readiness.installing ? texts.codexInstalling : readiness.checking ? texts.codexChecking : readiness.usable ? texts.codexReady : texts.codexMissing;
  const version = typeof readiness.status?.currentVersion === "string" ? readiness.status.currentVersion : null;
  const codexDetail = readiness.usable ? (version ? texts.codexReadyVersion(version) : readiness.status?.error ? texts.codexOfflineHint : texts.codexReady) : (readiness.error ?? texts.codexMissingHint);
  return (
    <div className="lu-onboarding-backdrop" data-testid="onboarding-dialog" data-step={step}>
      <div ref={rootRef} className="lu-onboarding" role="dialog" aria-modal="true" aria-label={texts.brand} tabIndex={-1} onKeyDown={onKeyDown}>
        <div className="lu-onboarding-progress">
          {texts.stepProgress(step + 1, 3)}
          {[0, 1, 2].map((index) => (
            <span key={index} className={`lu-onboarding-dot lu-onboarding-dot--${index === step ? "current" : index < step ? "done" : "next"}`} />
          ))}
        </div>
        {step === 0 ? (
          <section>
            <div className="lu-onboarding-eyebrow">{texts.codexEyebrow}</div>
            <h1>{texts.codexTitle}</h1>
            <p>{texts.codexSubtitle}</p>
            <div className="lu-onboarding-status" data-testid="onboarding-codex-status" data-ready={readiness.usable}>
              <span aria-hidden="true">{readiness.checking || readiness.installing ? "…" : readiness.usable ? "✓" : ">_"}</span>
              <strong>{codexHeadline}</strong>
              <span>{codexDetail}</span>
            </div>
            {readiness.supported && !readiness.usable ? (
              <button type="button" disabled={readiness.installing} onClick={readiness.install}>
                {readiness.installing ? texts.codexInstalling : texts.codexInstall}
              </button>
            ) : null}
            {readiness.supported ? (
              <button type="button" disabled={readiness.checking} onClick={readiness.refresh}>
                {texts.retry}
              </button>
            ) : null}
          </section>
        ) : step === 1 ? (
          <section>
            <h1>{texts.appearanceTitle}</h1>
            <p>{texts.appearanceSubtitle}</p>
            <div className="lu-onboarding-cards" role="radiogroup">
              {(
                [
                  ["system", texts.themeSystem, texts.themeSystemHint],
                  ["dark", texts.themeDark, texts.themeDarkHint],
                  ["light", texts.themeLight, texts.themeLightHint],
                ] as const
              ).map(([theme, label, hint]) => (
                <button key={theme} type="button" role="radio" aria-checked={props.appSettings.appTheme === theme} disabled={saving} onClick={() => save({ appTheme: theme })}>
                  <strong>{label}</strong>
                  <span>{hint}</span>
                </button>
              ))}
            </div>
          </section>
        ) : (
          <section>
            <h1>{texts.notificationsTitle}</h1>
            <p>{texts.notificationsSubtitle}</p>
            <div className="lu-onboarding-cards" role="radiogroup">
              <button type="button" role="radio" aria-checked={choice === "island"} disabled={!islandSupported || saving} onClick={() => save({ dynamicIslandEnabled: true, tabCompletionSystemNotificationEnabled: false })}>
                <strong>{texts.notificationDynamicIsland}</strong>
                <span>{islandSupported ? texts.notificationDynamicIslandHint : texts.notificationUnavailable}</span>
              </button>
              <button
                type="button"
                role="radio"
                data-testid="onboarding-system-notifications"
                aria-checked={choice === "system"}
                disabled={saving}
                onClick={() => save({ dynamicIslandEnabled: false, tabCompletionSystemNotificationEnabled: true })}
              >
                <strong>{texts.notificationSystem}</strong>
                <span>{texts.notificationSystemHint}</span>
              </button>
            </div>
            {choice === "system" ? (
              <button
                type="button"
                disabled={testState === "sending"}
                onClick={() => {
                  setTestState("sending");
                  void sendSystemNotification({ title: texts.notificationTestTitle, body: texts.notificationTestBody }).then((shown) => setTestState(shown ? "sent" : "failed"));
                }}
              >
                {testState === "sending" ? texts.notificationTesting : texts.notificationTest}
              </button>
            ) : null}
            {testState === "sent" ? <span>{texts.notificationTestSent}</span> : testState === "failed" ? <span>{texts.notificationTestFailed}</span> : null}
          </section>
        )}
        {error ? <div className="lu-command-panel-error">{error}</div> : null}
        <footer className="lu-onboarding-footer">
          <button type="button" data-testid="onboarding-skip" disabled={saving || readiness.installing || finishing} onClick={() => finish(props.onSkip)}>
            {texts.skip}
          </button>
          {step > 0 ? (
            <button type="button" onClick={() => setStep((value) => value - 1)}>
              {texts.back}
            </button>
          ) : null}
          <button type="button" className="lu-approval-allow" data-testid="onboarding-primary" disabled={!canContinue || saving || finishing} onClick={primary}>
            {last ? (props.workspaceCount === 0 ? texts.projectAddFirst : texts.projectFinish) : texts.continue} <kbd>{texts.enterKey}</kbd>
          </button>
        </footer>
      </div>
    </div>
  );
}
