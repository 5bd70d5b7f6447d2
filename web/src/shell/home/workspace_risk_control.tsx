// The risk-control mode of a workspace on its home card: a shield whose tone
// shows the mode and a menu of "off", "observe" and "enforce". The policy
// store and the account gateway's global switch are read when the home view
// opens, on each risk-control notice and when the window gains focus.
import { useEffect, useRef, useState } from "react";
import { useDismiss } from "../use_dismiss";
import { create } from "zustand";
import { getAccountGatewayRiskControl, getRiskControlPolicyStore, setWorkspaceRiskControlMode } from "../../api/command_table";
import { asRecord } from "../../api/normalize";
import { listenRiskControlUpdates } from "../../api/revision_gate";
import { isDesktopRuntime } from "../../api/runtime";
import { getThreadSwitchBarText } from "../../chat/thread_switch_bar";
import { normalizeRiskPolicies, resolveRiskModes, type ThreadSwitchesState } from "../../chat/thread_switches";
import { toast } from "../modal/toast_store";

interface RiskControlReadState {
  policies: ThreadSwitchesState["riskPolicies"];
  /** The gateway's global switch; null until read or after a failed read. */
  engineEnabled: boolean | null;
}

export const useRiskControlReadStore = create<RiskControlReadState>(() => ({ policies: [], engineEnabled: null }));

const SAVED_TEXT: Record<string, string> = { "zh-CN": "风险控制配置已保存", "en-US": "Risk control settings saved" };
const MODES = ["off", "observe", "enforce"] as const;

async function readPolicies(): Promise<void> {
  try {
    useRiskControlReadStore.setState({ policies: normalizeRiskPolicies(await getRiskControlPolicyStore()) });
  } catch {
    // An unreadable store shows every workspace as off.
  }
}

async function readEngine(): Promise<void> {
  try {
    const enabled = asRecord(asRecord(await getAccountGatewayRiskControl()).config).enabled;
    useRiskControlReadStore.setState({ engineEnabled: typeof enabled === "boolean" ? enabled : null });
  } catch {
    useRiskControlReadStore.setState({ engineEnabled: null });
  }
}

/** Keeps the risk-control reads of the home view current while it is mounted. */
export function useRiskControlReads(): void {
  useEffect(() => {
    void readPolicies();
    void readEngine();
    const stop = listenRiskControlUpdates((notice) => void (notice.kind === "policy" ? readPolicies() : readEngine()));
    const onFocus = () => {
      if (!isDesktopRuntime()) return;
      void readPolicies();
      void readEngine();
    };
    window.addEventListener("focus", onFocus);
    return () => {
      stop();
      window.removeEventListener("focus", onFocus);
    };
  }, []);
}

export function WorkspaceRiskControlButton({ workspaceId, locale }: { workspaceId: string; locale: string }) {
  const texts = getThreadSwitchBarText(locale);
  const policies = useRiskControlReadStore((state) => state.policies);
  const engineEnabled = useRiskControlReadStore((state) => state.engineEnabled);
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLSpanElement>(null);
  useDismiss(open, () => setOpen(false), [anchor]);
  const [saving, setSaving] = useState(false);
  const mode = resolveRiskModes(policies, workspaceId, null).workspace;
  const choose = (next: (typeof MODES)[number]) => {
    setOpen(false);
    setSaving(true);
    setWorkspaceRiskControlMode({ workspaceId, mode: next })
      .then((store) => {
        useRiskControlReadStore.setState({ policies: normalizeRiskPolicies(store) });
        toast({ title: SAVED_TEXT[locale] ?? SAVED_TEXT["en-US"] ?? "" });
      })
      .catch((error: unknown) => toast({ variant: "destructive", title: texts.riskControl, description: error instanceof Error ? error.message : String(error) }))
      .finally(() => setSaving(false));
  };
  return (
    <span className="lu-menu-anchor" ref={anchor}>
      <button
        type="button"
        className={`lu-risk-shield lu-risk-shield--${mode}`}
        aria-label={`${texts.riskControl}: ${texts.riskModes[mode]}`}
        aria-expanded={open}
        disabled={saving}
        onClick={() => setOpen((value) => !value)}
      >
        ⛨
      </button>
      {open ? (
        <div className="lu-context-menu" role="menu">
          <div className="lu-menu-heading">{texts.riskControl}</div>
          {engineEnabled === false ? <div role="note">{texts.riskEngineOff}</div> : null}
          {MODES.map((entry) => (
            <button key={entry} type="button" role="menuitemradio" aria-checked={entry === mode} onClick={() => choose(entry)}>
              {entry === mode ? "✓ " : ""}
              {texts.riskModes[entry]}
            </button>
          ))}
        </div>
      ) : null}
    </span>
  );
}
