// The building blocks every status card is made of.
import type { ReactNode } from "react";
import { clampPercent, type StatusTone } from "./status_values";

export function StatusBadge({ label, tone, pulse = false }: { label: string; tone: StatusTone; pulse?: boolean }) {
  return (
    <span className="lu-status-badge" data-tone={tone} data-pulse={pulse ? "true" : undefined}>
      {label}
    </span>
  );
}

export function StatusSection({ id, label, tone, badge, children }: { id: string; label: string; tone: StatusTone; badge?: ReactNode; children: ReactNode }) {
  return (
    <section className="lu-status-card" data-tone={tone} data-testid={`status-card-${id}`} aria-label={label}>
      <header className="lu-status-card-header">
        <span className="lu-status-card-dot" aria-hidden="true" />
        <h3 className="lu-status-card-title">{label}</h3>
        {badge ? <span className="lu-status-card-badge">{badge}</span> : null}
      </header>
      <div className="lu-status-card-body">{children}</div>
    </section>
  );
}

export function StatusRow({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="lu-status-row">
      <span className="lu-status-row-label">{label}</span>
      <span className="lu-status-row-value">{value}</span>
    </div>
  );
}

export function StatusMeter({ value, tone }: { value: number; tone: StatusTone }) {
  const percent = clampPercent(value);
  return (
    <div className="lu-status-meter" data-tone={tone} role="meter" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)}>
      <span className="lu-status-meter-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}

export function MetricCard({ label, value, hint, tone }: { label: string; value: string; hint?: string; tone?: StatusTone }) {
  return (
    <div className="lu-status-metric" data-tone={tone}>
      <span className="lu-status-metric-label">{label}</span>
      <span className="lu-status-metric-value">{value}</span>
      {hint ? <span className="lu-status-metric-hint">{hint}</span> : null}
    </div>
  );
}

export function StatusEmpty({ children }: { children: ReactNode }) {
  return <p className="lu-status-empty">{children}</p>;
}
