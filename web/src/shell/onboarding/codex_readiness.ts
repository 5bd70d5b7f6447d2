// Whether the Codex CLI is usable: checked at once inside the desktop shell,
// with an install action; outside it nothing is checked.
import { useCallback, useEffect, useState } from "react";
import { checkCodexBaseUpdate, installCodexBaseUpdate } from "../../api/command_table";
import { asRecord, asText, type JsonRecord } from "../../api/normalize";
import { isDesktopRuntime } from "../../api/runtime";

export interface CodexCliReadiness {
  status: JsonRecord | null;
  checking: boolean;
  installing: boolean;
  error: string | null;
  supported: boolean;
  usable: boolean;
  refresh: () => void;
  install: () => void;
}

function errorOf(status: JsonRecord): string | null {
  return status.codexUsable === true ? null : asText(status.error) || null;
}

export function useCodexCliReadiness(codexBin: string | null, enabled: boolean): CodexCliReadiness {
  const supported = isDesktopRuntime();
  const [status, setStatus] = useState<JsonRecord | null>(null);
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const refresh = useCallback(() => {
    if (!supported) return;
    setChecking(true);
    checkCodexBaseUpdate({ codexBin })
      .then((answer) => {
        const record = asRecord(answer);
        setStatus(record);
        setError(errorOf(record));
      })
      .catch((failure: unknown) => setError(failure instanceof Error ? failure.message : String(failure)))
      .finally(() => setChecking(false));
  }, [codexBin, supported]);
  const install = useCallback(() => {
    if (!supported) return;
    setInstalling(true);
    installCodexBaseUpdate({ codexBin })
      .then((answer) => {
        const record = asRecord(asRecord(answer).status ?? answer);
        setStatus(record);
        setError(errorOf(record));
      })
      .catch((failure: unknown) => setError(failure instanceof Error ? failure.message : String(failure)))
      .finally(() => setInstalling(false));
  }, [codexBin, supported]);
  useEffect(() => {
    if (enabled) refresh();
  }, [enabled, refresh]);
  return { status, checking, installing, error, supported, usable: status?.codexUsable === true, refresh, install };
}
