// The main window's splash: animated logo, the boot checks and their
// progress. It completes no earlier than SPLASH_MIN_DURATION_MS after mount
// and only after every check, unless the user skips it.
import { useEffect, useRef, useState } from "react";
import type { ShellTexts } from "../shell_texts";
import { BOOT_STATUS_MARKERS, bootProgressPercent, initialBootRows, runBootTasks, type BootTaskDeps, type BootTaskRow } from "./boot_tasks";

export const SPLASH_FADE_IN_MS = 300;
export const SPLASH_MIN_DURATION_MS = 1800;
export const SPLASH_SKIP_PROMPT_MS = 1900;
export const SPLASH_FLASH_MS = 100;

export interface SplashScreenProps {
  texts: ShellTexts;
  deps: Omit<BootTaskDeps, "details">;
  onComplete: () => void;
}

export function SplashScreen({ texts, deps, onComplete }: SplashScreenProps) {
  const [rows, setRows] = useState<BootTaskRow[]>(initialBootRows);
  const [visible, setVisible] = useState(false);
  const [skipPromptShown, setSkipPromptShown] = useState(false);
  const [tasksDone, setTasksDone] = useState(false);
  const [minElapsed, setMinElapsed] = useState(false);
  const [flashing, setFlashing] = useState(false);
  const completed = useRef(false);
  const latest = useRef({ deps, texts, onComplete });
  latest.current = { deps, texts, onComplete };

  const complete = () => {
    if (completed.current) return;
    completed.current = true;
    latest.current.onComplete();
  };

  useEffect(() => {
    let alive = true;
    const { deps: taskDeps, texts: taskTexts } = latest.current;
    void runBootTasks({ ...taskDeps, details: taskTexts.bootDetails }, (next) => {
      if (alive) setRows(next);
    }).then(() => {
      if (alive) setTasksDone(true);
    });
    const timers = [
      setTimeout(() => setVisible(true), SPLASH_FADE_IN_MS),
      setTimeout(() => setMinElapsed(true), SPLASH_MIN_DURATION_MS),
      setTimeout(() => setSkipPromptShown(true), SPLASH_SKIP_PROMPT_MS),
    ];
    return () => {
      alive = false;
      timers.forEach(clearTimeout);
    };
  }, []);

  useEffect(() => {
    if (!tasksDone || !minElapsed || completed.current) return undefined;
    setFlashing(true);
    setSkipPromptShown(false);
    const timer = setTimeout(complete, SPLASH_FLASH_MS);
    return () => clearTimeout(timer);
  }, [tasksDone, minElapsed]);

  useEffect(() => {
    if (!skipPromptShown) return undefined;
    const onKeyDown = () => complete();
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [skipPromptShown]);

  const progress = bootProgressPercent(rows);
  return (
    <div
      className={`lu-splash${visible ? " lu-splash--visible" : ""}${flashing ? " lu-splash--flash" : ""}`}
      data-testid="splash"
      data-boot-progress={progress}
    >
      <div className="lu-splash-content">
        <div className={`lu-splash-logo${visible ? " lu-splash-logo--animate" : ""}`} aria-hidden="true">
          <svg viewBox="0 0 64 64" width="72" height="72">
            <circle cx="32" cy="32" r="26" fill="none" stroke="currentColor" strokeWidth="4" strokeDasharray="120 44" />
            <path d="M20 22h24L20 42h24" fill="none" stroke="currentColor" strokeWidth="5" strokeLinejoin="round" />
          </svg>
        </div>
        <div className="lu-splash-title">Zazava</div>
        <div className="lu-splash-tagline">desktop codex workspace</div>
        <div className="lu-splash-command">
          <span className="lu-splash-prompt">$</span> codex --boot
        </div>
        <ol className="lu-splash-tasks">
          {rows.map((row, index) => (
            <li key={row.id} className={`lu-splash-task lu-splash-task--${row.status}`} data-task={row.id} data-status={row.status}>
              <span className="lu-splash-task-index">[{String(index + 1).padStart(2, "0")}]</span>
              <span className="lu-splash-task-marker">{BOOT_STATUS_MARKERS[row.status]}</span>
              <span className="lu-splash-task-label">{texts.bootLabels[row.id]}</span>
              <span className="lu-splash-task-detail">{row.detail}</span>
            </li>
          ))}
        </ol>
        <div className="lu-splash-progress" role="progressbar" aria-label={texts.bootProgress} aria-valuenow={progress} aria-valuemin={0} aria-valuemax={100}>
          <span className="lu-splash-progress-label">{texts.bootProgress}</span>
          <span className="lu-splash-progress-bar">
            <span className="lu-splash-progress-fill" style={{ width: `${progress}%` }} />
          </span>
          <span className="lu-splash-progress-value">{progress}%</span>
        </div>
        <div className="lu-splash-footer">
          <span className="lu-splash-version">v1.0.0</span>
          <span className="lu-splash-credit">Zazava · built for codex</span>
        </div>
        {skipPromptShown ? (
          <button type="button" className="lu-splash-skip" onClick={complete}>
            {texts.skipPrompt}
          </button>
        ) : null}
      </div>
    </div>
  );
}
