// What a tab shows while its new worktree is prepared, and why it failed.
import { asRecord, asText } from "../../api/normalize";
import { useI18n } from "../../i18n/use_i18n";
import { getLaunchText } from "../home/launch_texts";
import { refreshWorkspaces } from "../workspaces/workspace_controller";
import { closeTabsByIds } from "./chat_tabs_store";
import type { ChatTab } from "./tab_model";

export function WorktreeProvisioningPanel({ tab, active }: { tab: ChatTab; active: boolean }) {
  const { locale } = useI18n();
  const texts = getLaunchText(locale);
  const provisioning = asRecord(tab.worktreeProvisioning);
  const stage = asText(provisioning.stage);
  const target = asText(provisioning.targetLabel);
  const recovery = (Array.isArray(provisioning.recoveryErrors) ? provisioning.recoveryErrors : []).map((entry) => asRecord(entry));
  return (
    <div className="lu-chat-tab-host lu-worktree-provisioning" hidden={!active} data-testid="worktree-provisioning" data-stage={stage}>
      {stage === "failed" ? (
        <>
          <h2>{texts.provisioningFailed}</h2>
          <p className="lu-command-panel-error">{asText(provisioning.error)}</p>
          {recovery.length > 0 ? (
            <>
              <h3>{texts.recoveryIncomplete}</h3>
              <ul>
                {recovery.map((entry) => {
                  const step = asText(entry.step) as keyof typeof texts.recoverySteps;
                  return (
                    <li key={step}>
                      {texts.recoverySteps[step] ?? step}: {asText(entry.message)}
                    </li>
                  );
                })}
              </ul>
            </>
          ) : null}
          {provisioning.worktreeRetained === true ? <p>{texts.worktreeRetained}</p> : null}
          <button type="button" onClick={() => closeTabsByIds([tab.id], async () => void (await refreshWorkspaces()))}>
            {texts.close}
          </button>
        </>
      ) : (
        <>
          <h2>
            <span className="lu-spinner" aria-hidden="true" /> {texts.provisioningTitle}
          </h2>
          <p>{stage === "registering" ? texts.provisioningRegistering : texts.provisioningConnecting}</p>
          <p>
            {texts.provisioningTarget}: {target}
          </p>
        </>
      )}
    </div>
  );
}
