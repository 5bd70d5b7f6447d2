// The status tab: the user's enabled cards, in the user's order, each drawn
// from the records the chat page already keeps. Cards whose feature is not
// part of this build have no renderer and are left out.
import { useEffect, useState, type ReactNode } from "react";
import { asRecord, asText, type JsonRecord } from "../../../api/normalize";
import { getStatusPanelCardMeta, normalizeStatusPanelCards } from "../../../api/settings/status_panel_cards";
import type { AppLocale } from "../../../i18n/locale";
import { isNotBuiltError } from "../feature_probe";
import { RightPanelIcon } from "../right_panel_icons";
import type { ThreadTokenUsage, TurnPlan } from "../../status_records";
import { isTurnPlanDone } from "../../status_records";
import { contextRemainingPercent } from "../../runtime_state";
import type { RightPanelText } from "../right_panel_texts";
import { MetricCard, StatusBadge, StatusEmpty, StatusMeter, StatusRow, StatusSection } from "./status_primitives";
import {
  accountTone,
  formatTokenCount,
  limitToneFromPercent,
  permissionTone,
  planTone,
  queueTone,
  quotaLight,
  quotaSummaries,
  remainingPercent,
  resetCountdown,
  sessionStateTone,
  type QuotaWindow,
  type StatusTone,
} from "./status_values";

export interface StatusTabData {
  locale: AppLocale;
  texts: RightPanelText;
  cardSettings: unknown;
  workspaceName: string;
  workspacePath: string;
  threadId: string | null;
  threadTitle: string | null;
  cwd: string | null;
  connected: boolean;
  processing: boolean;
  queueLength: number;
  plan: TurnPlan | null;
  runtime: { route: string; supplier: string; model: string; tier: string | null; thinking: string; permission: string };
  tokenUsage: ThreadTokenUsage | null;
  account: { status: JsonRecord | null; label: string; error: string | null };
  /** Rate limits belong to the official route; other routes hide the card. */
  officialRoute: boolean;
  rateLimits: JsonRecord | null;
}

function cardLabel(id: string, data: StatusTabData): string {
  return getStatusPanelCardMeta(id, data.locale).label;
}

type CardRenderer = (data: StatusTabData) => ReactNode;

const CARD_RENDERERS: Record<string, CardRenderer> = {
  session: (data) => <SessionCard data={data} />,
  turnPlan: (data) => <TurnPlanCard data={data} />,
  runtime: (data) => <RuntimeCard data={data} />,
  usage: (data) => <UsageCard data={data} />,
  // Without the agent's account commands in this build there is no account to show.
  account: (data) => (isNotBuiltError(data.account.error) ? null : <AccountCard data={data} />),
  rateLimits: (data) => (data.officialRoute ? <RateLimitsCard data={data} /> : null),
};

/** The ids of the cards to draw: enabled in the settings, in their order, and built in this program. */
export function shownStatusCardIds(cardSettings: unknown): string[] {
  return normalizeStatusPanelCards(cardSettings)
    .filter((card) => card.enabled && card.id in CARD_RENDERERS)
    .map((card) => card.id);
}

export function StatusTab({ data }: { data: StatusTabData }) {
  return (
    <div className="lu-status-tab" data-testid="status-tab">
      {shownStatusCardIds(data.cardSettings).map((id) => {
        const card = CARD_RENDERERS[id]?.(data);
        return card ? <div key={id}>{card}</div> : null;
      })}
    </div>
  );
}

function SessionCard({ data }: { data: StatusTabData }) {
  const texts = data.texts.status;
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), 1_200);
    return () => clearTimeout(timer);
  }, [copied]);
  const state = !data.connected ? texts.disconnected : data.processing ? texts.running : texts.idle;
  const badges = (
    <>
      <StatusBadge label={state} tone={sessionStateTone(data)} pulse={data.connected && data.processing} />
      <StatusBadge label={`${texts.queue} ${data.queueLength}`} tone={queueTone(data.queueLength)} />
    </>
  );
  const threadId = data.threadId;
  return (
    <StatusSection id="session" label={cardLabel("session", data)} tone={sessionStateTone(data)} badge={badges}>
      <StatusRow label={texts.workspace} value={data.workspaceName} />
      <StatusRow label={texts.cwd} value={<span className="lu-status-mono">{data.cwd ?? data.workspacePath}</span>} />
      <StatusRow
        label={texts.threadId}
        value={
          threadId ? (
            <button
              type="button"
              className="lu-status-link lu-status-mono"
              onClick={() => {
                void navigator.clipboard
                  ?.writeText(threadId)
                  .then(() => setCopied(true))
                  .catch(() => undefined);
              }}
            >
              {copied ? texts.copied : threadId}
            </button>
          ) : (
            texts.newThread
          )
        }
      />
      {data.threadTitle ? <StatusRow label={texts.title} value={data.threadTitle} /> : null}
    </StatusSection>
  );
}

function turnPlanTone(plan: TurnPlan | null): StatusTone {
  if (!plan) return "muted";
  if (isTurnPlanDone(plan)) return "green";
  return plan.steps.some((step) => step.status === "inProgress") ? "amber" : "cyan";
}

function TurnPlanCard({ data }: { data: StatusTabData }) {
  const texts = data.texts.status;
  const plan = data.plan;
  const label = cardLabel("turnPlan", data);
  if (!plan) {
    return (
      <StatusSection id="turnPlan" label={label} tone="muted">
        <StatusEmpty>{data.processing ? texts.planWaiting : texts.planNone}</StatusEmpty>
      </StatusSection>
    );
  }
  const completed = plan.steps.filter((step) => step.status === "completed").length;
  const total = plan.steps.length;
  const done = isTurnPlanDone(plan);
  const running = plan.steps.some((step) => step.status === "inProgress");
  const badge = (
    <>
      <span className="lu-status-progress">
        {completed}/{total}
      </span>
      <StatusBadge label={done ? texts.planDone : running ? texts.planRunning : texts.planPending} tone={turnPlanTone(plan)} pulse={running} />
    </>
  );
  const stepLabel = { completed: texts.planDone, inProgress: texts.planRunning, pending: texts.planPending };
  return (
    <StatusSection id="turnPlan" label={label} tone={turnPlanTone(plan)} badge={badge}>
      <StatusMeter value={total === 0 ? 0 : (completed / total) * 100} tone={turnPlanTone(plan)} />
      {plan.explanation ? <p className="lu-status-text">{plan.explanation}</p> : null}
      {total === 0 ? (
        <StatusEmpty>{texts.planNoSteps}</StatusEmpty>
      ) : (
        <ol className="lu-status-steps">
          {plan.steps.map((step, index) => (
            <li key={index} data-status={step.status}>
              <span className="lu-status-step-text">{step.step}</span>
              <span className="lu-status-step-state">{stepLabel[step.status]}</span>
            </li>
          ))}
        </ol>
      )}
    </StatusSection>
  );
}

function RuntimeCard({ data }: { data: StatusTabData }) {
  const texts = data.texts.status;
  const runtime = data.runtime;
  return (
    <StatusSection id="runtime" label={texts.runtimeTitle} tone="cyan">
      <StatusRow label={texts.route} value={runtime.route} />
      <StatusRow label={texts.supplier} value={runtime.supplier} />
      <StatusRow label={texts.model} value={runtime.model} />
      <StatusRow label={texts.tier} value={runtime.tier ?? texts.defaultTier} />
      <StatusRow label={texts.thinking} value={runtime.thinking} />
      <StatusRow label={texts.permissions} value={<StatusBadge label={runtime.permission} tone={permissionTone(runtime.permission)} />} />
    </StatusSection>
  );
}

function UsageCard({ data }: { data: StatusTabData }) {
  const texts = data.texts.status;
  const usage = data.tokenUsage;
  const label = cardLabel("usage", data);
  if (!usage) {
    return (
      <StatusSection id="usage" label={label} tone="green">
        <StatusEmpty>{texts.usageWaiting}</StatusEmpty>
      </StatusSection>
    );
  }
  const remaining = contextRemainingPercent(usage.modelContextWindow, usage.last.totalTokens);
  const used = remaining === null ? null : 100 - remaining;
  return (
    <StatusSection id="usage" label={label} tone="green" badge={used === null ? undefined : <span className="lu-status-progress">{used}%</span>}>
      <div className="lu-status-metrics">
        <MetricCard label={texts.lastTotal} value={formatTokenCount(usage.last.totalTokens)} hint={texts.inputOutput(formatTokenCount(usage.last.inputTokens), formatTokenCount(usage.last.outputTokens))} />
        <MetricCard label={texts.total} value={formatTokenCount(usage.total.totalTokens)} hint={texts.inputOutput(formatTokenCount(usage.total.inputTokens), formatTokenCount(usage.total.outputTokens))} />
        <MetricCard label={texts.contextWindow} value={formatTokenCount(usage.modelContextWindow)} />
      </div>
      {used === null ? null : <StatusMeter value={used} tone={limitToneFromPercent(used)} />}
    </StatusSection>
  );
}

/** The agent's answer says whether its own sign-in is needed; null while it is not read yet. */
function signInRequired(status: JsonRecord | null): boolean | null {
  if (status === null) return null;
  const flag = status.requiresOpenaiAuth;
  return typeof flag === "boolean" ? flag : null;
}

function AccountCard({ data }: { data: StatusTabData }) {
  const texts = data.texts.status;
  const required = signInRequired(data.account.status);
  const tone = accountTone({ error: data.account.error !== null, signInRequired: required === true });
  const badge = <StatusBadge label={required === null ? texts.signInLoading : required ? texts.signInRequired : texts.signInOptional} tone={required === null ? "muted" : required ? "amber" : "green"} />;
  const label = cardLabel("account", data);
  return (
    <StatusSection id="account" label={label} tone={tone} badge={badge}>
      <p className="lu-status-text">{data.account.label}</p>
      {data.account.status === null && data.account.error === null ? <StatusEmpty>{texts.accountSyncing}</StatusEmpty> : null}
      {data.account.error !== null ? <p className="lu-status-error">{texts.accountFailed(data.account.error)}</p> : null}
    </StatusSection>
  );
}

function QuotaMini({ label, window, texts, now }: { label: string; window: QuotaWindow | null; texts: RightPanelText["status"]; now: number }) {
  const remaining = remainingPercent(window);
  const reset = resetCountdown(window?.resetsAt ?? null, now);
  const resetText = reset.kind === "unknown" ? "n/a" : reset.kind === "passed" ? texts.resetNow : texts.resetIn(reset.hours, reset.minutes);
  return <MetricCard label={label} value={remaining === null ? "--" : `${remaining}%`} hint={resetText} />;
}

function RateLimitsCard({ data }: { data: StatusTabData }) {
  const texts = data.texts.status;
  const summaries = quotaSummaries(data.rateLimits);
  const [index, setIndex] = useState(0);
  const current = summaries.length === 0 ? null : summaries[Math.min(index, summaries.length - 1)];
  const now = Date.now();
  const remaining = current ? remainingPercent(current.primary ?? current.secondary) : null;
  const light = quotaLight(remaining);
  const tone: StatusTone = light ?? "amber";
  const badge = <StatusBadge label={texts.official} tone="cyan" />;
  if (!current) {
    return (
      <StatusSection id="rateLimits" label={texts.quotaTitle} tone="amber" badge={badge}>
        <StatusEmpty>{texts.noRateLimits}</StatusEmpty>
      </StatusSection>
    );
  }
  const position = Math.min(index, summaries.length - 1);
  const step = (delta: number) => setIndex((position + delta + summaries.length) % summaries.length);
  const credits = current.credits;
  return (
    <StatusSection id="rateLimits" label={texts.quotaTitle} tone={tone} badge={badge}>
      {summaries.length > 1 ? (
        <div className="lu-status-pager">
          <button type="button" className="lu-status-link" aria-label={texts.previousQuota} onClick={() => step(-1)}>
            <RightPanelIcon name="chevron-left" size={14} />
          </button>
          <span>
            {position + 1}/{summaries.length}
          </span>
          <button type="button" className="lu-status-link" aria-label={texts.nextQuota} onClick={() => step(1)}>
            <RightPanelIcon name="chevron-right" size={14} />
          </button>
        </div>
      ) : null}
      <p className="lu-status-text">{light ? `${texts.light[light]} · ${current.name}` : current.name}</p>
      <div className="lu-status-metrics">
        <MetricCard label={texts.remaining} value={remaining === null ? "--" : `${remaining}%`} tone={tone} />
        <QuotaMini label={texts.window5h} window={current.primary} texts={texts} now={now} />
        <QuotaMini label={texts.window7d} window={current.secondary} texts={texts} now={now} />
      </div>
      <StatusRow label={texts.plan} value={<StatusBadge label={current.planType ?? "--"} tone={current.planType ? planTone(current.planType) : "muted"} />} />
      {credits ? <StatusRow label={texts.credits} value={asText(asRecord(credits).balance) || "--"} /> : null}
    </StatusSection>
  );
}
