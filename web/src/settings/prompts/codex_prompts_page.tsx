// The "codexPrompts" page: the user-level AGENTS file (saved on request by
// the desktop side), the base and developer instruction overrides and the
// shared Vantor text (settings record fields, through the auto-save), and
// a preview of how they combine.
import { useCallback, useEffect, useRef, useState } from "react";
import type { AppSettings } from "../../api/settings/app_settings";
import { isCommandUnavailable } from "../../api/runtime";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../shell/modal/dialog";
import { useAutoSavedRecord } from "../general/latest_record";
import { StatusLines } from "../providers/page_parts";
import type { SettingsPageText } from "../settings_text";
import {
  combinedPreview,
  normalizePromptState,
  normalizeThreadStore,
  overrideValue,
  shownInstructions,
  UNREAD_AGENTS_PATH,
  vantorUserCount,
  type CodexPromptState,
  type ModelInstructionsThreadStore,
} from "./codex_prompts_logic";
import { PromptEditor } from "./prompt_editor";

export const PROMPT_SAVE_DELAY_MS = 650;

export interface CodexPromptsDeps {
  loadState: () => Promise<unknown>;
  saveAgents: (content: string) => Promise<unknown>;
  loadThreadStore: () => Promise<unknown>;
  /** Calls back with every store the desktop side announces; returns the unsubscribe. */
  listenThreadStore: (callback: (store: unknown) => void) => () => void;
}

export interface CodexPromptsPageProps {
  text: SettingsPageText;
  locale: string;
  appSettings: AppSettings;
  onAppSettingsAutoSave: (next: AppSettings, delayMs?: number) => void;
  onFlushAppSettingsAutoSave: (next?: AppSettings) => Promise<AppSettings>;
  deps: CodexPromptsDeps;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

type Vantor = { available: boolean; store: ModelInstructionsThreadStore | null };

/** The Vantor thread store: read on opening, on window focus and on every announcement; older revisions are ignored. */
function useVantorStore(deps: CodexPromptsDeps, onError: (message: string | null) => void) {
  const [vantor, setVantor] = useState<Vantor>({ available: true, store: null });
  const highest = useRef(-1);
  const adopt = useCallback((raw: unknown) => {
    const store = normalizeThreadStore(raw);
    if (store === null || store.revision < highest.current) return;
    highest.current = store.revision;
    setVantor({ available: true, store });
    onError(null);
  }, [onError]);
  useEffect(() => {
    let live = true;
    let unavailable = false;
    const read = () => {
      if (unavailable) return;
      deps.loadThreadStore().then(
        (raw) => live && adopt(raw),
        (error: unknown) => {
          if (!live) return;
          unavailable = isCommandUnavailable(error);
          if (unavailable) setVantor({ available: false, store: null });
          else onError(errorText(error));
        },
      );
    };
    read();
    const unlisten = deps.listenThreadStore((raw) => live && adopt(raw));
    window.addEventListener("focus", read);
    return () => {
      live = false;
      unlisten();
      window.removeEventListener("focus", read);
    };
  }, [deps, adopt, onError]);
  return vantor;
}

export function CodexPromptsPage({ text, locale, appSettings, onAppSettingsAutoSave, onFlushAppSettingsAutoSave, deps }: CodexPromptsPageProps) {
  const [state, setState] = useState<CodexPromptState | null>(null);
  const [agents, setAgents] = useState("");
  const [savingAgents, setSavingAgents] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [storeError, setStoreError] = useState<string | null>(null);
  const [blocked, setBlocked] = useState<string | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const { latest, edit: store } = useAutoSavedRecord(appSettings, onAppSettingsAutoSave);

  useEffect(() => {
    let live = true;
    setState(null);
    deps.loadState().then(
      (raw) => {
        if (!live) return;
        const loaded = normalizePromptState(raw);
        setState(loaded);
        setAgents(loaded.globalAgentsContent);
      },
      (failure: unknown) => live && setError(text.codexPromptsLoadFailed(errorText(failure))),
    );
    return () => {
      live = false;
    };
  }, [deps, locale, text]);

  const reportStoreError = useCallback((message: string | null) => setStoreError(message === null ? null : text.codexPromptsLoadFailed(message)), [text]);
  const vantor = useVantorStore(deps, reportStoreError);
  const users = vantorUserCount(vantor.store);
  const clearBlockedMessage = users === null ? text.codexPromptsVantorStateLoading : users > 0 ? text.codexPromptsVantorClearBlocked(users) : null;

  const storeNow = (patch: Record<string, unknown>) => void onFlushAppSettingsAutoSave(store(patch)).catch(() => undefined);
  const flush = () => void onFlushAppSettingsAutoSave(latest.current).catch(() => undefined);

  const baseDefault = state?.baseInstructionsDefaultContent ?? "";
  const developerDefault = state?.developerInstructionsDefaultContent ?? "";
  const base = shownInstructions(appSettings.codexBaseInstructionsOverride, baseDefault);
  const developer = shownInstructions(appSettings.codexDeveloperInstructionsOverride, developerDefault);
  const vantorText = typeof appSettings.codexVantorInstructions === "string" ? appSettings.codexVantorInstructions : "";

  const saveAgents = () => {
    setSavingAgents(true);
    setNotice(null);
    deps.saveAgents(agents).then(
      (raw) => {
        const saved = normalizePromptState(raw);
        setState(saved);
        setAgents(saved.globalAgentsContent);
        setError(null);
        setNotice(text.codexPromptsSaved);
        setSavingAgents(false);
      },
      (failure: unknown) => {
        setError(text.codexPromptsSaveFailed(errorText(failure)));
        setSavingAgents(false);
      },
    );
  };

  const agentsPath = state?.globalAgentsPath ?? UNREAD_AGENTS_PATH;
  return (
    <div className="lu-settings-page-stack" data-testid="settings-codex-prompts-page">
      <StatusLines notice={notice} error={error ?? storeError} />
      <div className="lu-settings-page-actions lu-settings-page-actions--start">
        <button type="button" className="lu-settings-button" data-testid="codex-prompts-preview" onClick={() => setPreviewOpen(true)}>
          {text.codexPromptsPreview}
        </button>
      </div>

      <PromptEditor
        testId="codex-prompts-agents"
        title={text.codexPromptsGlobalAgentsTitle}
        hint={text.codexPromptsGlobalAgentsHint}
        footer={`${text.codexPromptsPathLabel}: ${agentsPath}`}
        value={agents}
        onChange={setAgents}
        actions={
          <button type="button" className="lu-settings-button lu-settings-button--primary" data-testid="codex-prompts-save-agents" disabled={state === null || savingAgents} onClick={saveAgents}>
            {text.codexPromptsSaveAgents}
          </button>
        }
      />

      <PromptEditor
        testId="codex-prompts-base"
        title={text.codexPromptsBaseTitle}
        hint={text.codexPromptsBaseHint}
        badge={overrideValue(base, baseDefault) === null ? text.codexPromptsEffectiveDefault : text.codexPromptsCustomOverride}
        footer={state !== null && state.baseInstructionsSourcePath === null ? text.codexPromptsSourceMissing : state?.baseInstructionsSourcePath ? `${text.codexPromptsPathLabel}: ${state.baseInstructionsSourcePath}` : undefined}
        value={base}
        onChange={(typed) => store({ codexBaseInstructionsOverride: overrideValue(typed, baseDefault) }, PROMPT_SAVE_DELAY_MS)}
        onBlur={flush}
        actions={
          <button type="button" className="lu-settings-button" data-testid="codex-prompts-base-reset" onClick={() => storeNow({ codexBaseInstructionsOverride: null })}>
            {text.codexPromptsResetDefault}
          </button>
        }
      />

      {vantor.available ? (
        <PromptEditor
          testId="codex-prompts-vantor"
          title={text.codexPromptsVantorTitle}
          hint={text.codexPromptsVantorHint}
          badge={vantorText.trim() ? text.codexPromptsConfigured : text.codexPromptsNotConfigured}
          placeholder={text.codexPromptsVantorPlaceholder}
          footer={blocked ?? (users !== null && users > 0 ? (clearBlockedMessage ?? undefined) : undefined)}
          footerTone={blocked || (users ?? 0) > 0 ? "warning" : undefined}
          value={vantorText}
          onChange={(typed) => {
            if (typed.trim() === "" && clearBlockedMessage !== null) {
              setBlocked(clearBlockedMessage);
              return;
            }
            setBlocked(null);
            store({ codexVantorInstructions: typed.trim() ? typed : null }, PROMPT_SAVE_DELAY_MS);
          }}
          onBlur={flush}
          actions={
            <button
              type="button"
              className="lu-settings-button"
              data-testid="codex-prompts-vantor-clear"
              disabled={clearBlockedMessage !== null}
              title={clearBlockedMessage ?? undefined}
              onClick={() => storeNow({ codexVantorInstructions: null })}
            >
              {text.codexPromptsClear}
            </button>
          }
        />
      ) : null}

      <PromptEditor
        testId="codex-prompts-developer"
        title={text.codexPromptsDeveloperTitle}
        hint={text.codexPromptsDeveloperHint}
        badge={overrideValue(developer, developerDefault) === null ? text.codexPromptsEffectiveDefault : text.codexPromptsCustomOverride}
        value={developer}
        onChange={(typed) => store({ codexDeveloperInstructionsOverride: overrideValue(typed, developerDefault) }, PROMPT_SAVE_DELAY_MS)}
        onBlur={flush}
        actions={
          <button type="button" className="lu-settings-button" data-testid="codex-prompts-developer-reset" onClick={() => storeNow({ codexDeveloperInstructionsOverride: null })}>
            {text.codexPromptsResetDefault}
          </button>
        }
      />

      <Dialog open={previewOpen} onOpenChange={setPreviewOpen}>
        <DialogContent className="lu-preview-dialog" data-testid="codex-prompts-preview-dialog" closeLabel={text.cancel}>
          <DialogHeader>
            <DialogTitle>{text.codexPromptsPreviewTitle}</DialogTitle>
            <DialogDescription>{text.codexPromptsPreviewHint}</DialogDescription>
          </DialogHeader>
          <pre className="lu-settings-prompt-preview">
            {combinedPreview(
              { base, developer, platform: state?.developerInstructionsPlatformContent ?? "", vantor: vantor.available ? vantorText : null, agentsPath, agents },
              text,
            )}
          </pre>
        </DialogContent>
      </Dialog>
    </div>
  );
}
