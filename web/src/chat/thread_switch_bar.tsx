// The per-thread switches beside the composer (Vantor instructions,
// capacity auto-retry, risk control) and their notices.
import { useStore } from "zustand";
import type { ThreadSwitches, RiskMode } from "./thread_switches";
import { resolveRiskModes } from "./thread_switches";

export interface ThreadSwitchBarTexts {
  vantor: string;
  autoRetry: string;
  retrying: string;
  riskControl: string;
  riskEngineOff: string;
  riskModes: Record<RiskMode, string>;
  capacityTitle: string;
  capacityScheduled: string;
  capacityContinuing: string;
  blockedTitle: string;
  blockedBody: string;
  blockedSettings: string;
  blockedDismiss: string;
}

export function getThreadSwitchBarText(locale: string): ThreadSwitchBarTexts {
  return locale === "zh-CN"
    ? {
        vantor: "Vantor 指令",
        autoRetry: "自动重试",
        retrying: "重试中",
        riskControl: "风险控制",
        riskEngineOff: "风控引擎未开启",
        riskModes: { inherit: "继承工作区", off: "关闭", observe: "观察", enforce: "拦截" },
        capacityTitle: "模型暂时无可用容量",
        capacityScheduled: "将在短暂等待后继续当前任务。",
        capacityContinuing: "正在继续当前任务…",
        blockedTitle: "消息已被风险控制拦截",
        blockedBody: "这条消息未发送。调整内容后重试，或在风控设置中为专业场景调整策略。",
        blockedSettings: "风控设置",
        blockedDismiss: "关闭风险控制提示",
      }
    : {
        vantor: "Vantor instructions",
        autoRetry: "Auto-retry",
        retrying: "retrying",
        riskControl: "Risk control",
        riskEngineOff: "Risk engine is off",
        riskModes: { inherit: "Inherit workspace", off: "Off", observe: "Observe", enforce: "Enforce" },
        capacityTitle: "The selected model is temporarily at capacity",
        capacityScheduled: "Continuing the current task automatically after a short wait.",
        capacityContinuing: "Continuing the current task…",
        blockedTitle: "Message blocked by risk control",
        blockedBody: "This message was not sent. Revise it and try again, or adjust the policy for an approved professional use case.",
        blockedSettings: "Risk control settings",
        blockedDismiss: "Dismiss risk control notice",
      };
}

export function ThreadSwitchNotices(props: { switches: ThreadSwitches; texts: ThreadSwitchBarTexts; onOpenRiskControlSettings: () => void }) {
  const { switches, texts } = props;
  const state = useStore(switches.store);
  const phase = switches.capacityPhase();
  return (
    <>
      {phase !== null ? (
        <div className="lu-composer-notice" data-testid="capacity-retry-notice" data-phase={phase}>
          <strong>{texts.capacityTitle}</strong> · {phase === "scheduled" ? texts.capacityScheduled : texts.capacityContinuing}
        </div>
      ) : null}
      {state.blockedNoticeVisible ? (
        <div className="lu-composer-notice lu-composer-notice--warning" data-testid="risk-blocked-notice">
          <strong>{texts.blockedTitle}</strong> {texts.blockedBody}
          <button type="button" onClick={props.onOpenRiskControlSettings}>
            {texts.blockedSettings}
          </button>
          <button type="button" aria-label={texts.blockedDismiss} onClick={() => switches.dismissBlockedNotice()}>
            ×
          </button>
        </div>
      ) : null}
      {state.error || state.instructions.loadError || state.capacity.loadError ? (
        <div className="lu-composer-notice lu-composer-notice--warning" data-testid="thread-switch-error">
          {state.error ?? state.instructions.loadError ?? state.capacity.loadError}
          {state.error ? (
            <button type="button" aria-label="×" onClick={() => switches.clearError()}>
              ×
            </button>
          ) : null}
        </div>
      ) : null}
    </>
  );
}

export function ThreadSwitchBar(props: { switches: ThreadSwitches; texts: ThreadSwitchBarTexts; workspaceId: string; threadId: string | null; riskAvailable: boolean; desktop: boolean }) {
  const { switches, texts } = props;
  const state = useStore(switches.store);
  if (!props.desktop) return null;
  const risk = resolveRiskModes(state.riskPolicies, props.workspaceId, props.threadId);
  return (
    <div className="lu-thread-switches" data-testid="thread-switches">
      {switches.instructionsAvailable() ? (
        <button type="button" aria-pressed={switches.instructionsEnabled()} disabled={state.instructions.saving} onClick={() => void switches.toggleInstructions()}>
          {texts.vantor}
        </button>
      ) : null}
      {switches.capacityAvailable() ? (
        <button type="button" data-testid="capacity-retry-switch" aria-pressed={switches.capacityEnabled()} disabled={state.capacity.saving} onClick={() => void switches.toggleCapacity()}>
          {texts.autoRetry}
          {switches.capacityPhase() === "retrying" ? ` · ${texts.retrying}` : ""}
        </button>
      ) : null}
      {props.riskAvailable ? (
        <label className="lu-launch-menu">
          <span>
            {texts.riskControl}
            {state.riskEngineEnabled === false ? ` · ${texts.riskEngineOff}` : ""}
          </span>
          <select data-testid="risk-control-mode" value={risk.thread} onChange={(event) => void switches.setRiskMode(event.target.value as RiskMode)}>
            {(["inherit", "off", "observe", "enforce"] as const).map((mode) => (
              <option key={mode} value={mode}>
                {mode === "inherit" ? `${texts.riskModes.inherit} · ${texts.riskModes[risk.workspace]}` : texts.riskModes[mode]}
              </option>
            ))}
          </select>
        </label>
      ) : null}
    </div>
  );
}
