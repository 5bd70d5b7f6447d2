// Render failures stay inside the region that failed: the whole page has the
// shell boundary, and each surface (home, one chat tab, settings) its own.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { appLog } from "../api/app_log";
import { browserLanguage, normalizeAppLocale } from "../i18n/locale";
import { getShellText, type ShellTexts } from "./shell_texts";

interface BoundaryState {
  error: Error | null;
}

function errorDetails(error: Error, info: ErrorInfo) {
  return { message: error.message, stack: error.stack ?? null, componentStack: info.componentStack ?? null };
}

export class ShellErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { error: null };

  static getDerivedStateFromError(error: Error): BoundaryState {
    return { error };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    appLog("error", "app-shell-boundary", "app shell render failure isolated", errorDetails(error, info));
  }

  override render() {
    if (!this.state.error) return this.props.children;
    // The boundary sits above the language provider, so it asks the browser.
    const texts = getShellText(normalizeAppLocale(browserLanguage()));
    return (
      <div className="lu-error-panel lu-error-panel--shell" role="alert" data-testid="shell-error">
        <h1>{texts.shellErrorTitle}</h1>
        <p>{texts.shellErrorDescription}</p>
        <pre>{this.state.error.message}</pre>
        <button type="button" onClick={() => this.setState({ error: null })}>
          {texts.shellErrorRetry}
        </button>
      </div>
    );
  }
}

interface RegionProps {
  scope: string;
  resetKey: string;
  texts: ShellTexts;
  children: ReactNode;
}

interface RegionState extends BoundaryState {
  failedResetKey: string | null;
}

export class RegionErrorBoundary extends Component<RegionProps, RegionState> {
  override state: RegionState = { error: null, failedResetKey: null };

  static getDerivedStateFromError(error: Error): Partial<RegionState> {
    return { error };
  }

  static getDerivedStateFromProps(props: RegionProps, state: RegionState): Partial<RegionState> | null {
    if (state.error && state.failedResetKey !== null && state.failedResetKey !== props.resetKey) {
      return { error: null, failedResetKey: null };
    }
    return null;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    this.setState({ failedResetKey: this.props.resetKey });
    appLog("error", "app-region-boundary", `region render failure isolated scope=${this.props.scope}`, {
      scope: this.props.scope,
      ...errorDetails(error, info),
    });
  }

  override render() {
    if (!this.state.error) return this.props.children;
    const { texts } = this.props;
    return (
      <div className="lu-error-panel" role="alert" data-testid={`region-error-${this.props.scope}`}>
        <h2>{texts.regionErrorTitle}</h2>
        <p>{texts.regionErrorDescription}</p>
        <pre>{this.state.error.message}</pre>
        <button type="button" onClick={() => this.setState({ error: null, failedResetKey: null })}>
          {texts.regionErrorRetry}
        </button>
      </div>
    );
  }
}
