// The "about" page: the product, the front end's version with the update
// installation, and the shell's boot facts.
import { useEffect, useState } from "react";
import packageManifest from "../../../package.json";
import { BROWSER_PREVIEW_BOOT_INFO, getDesktopBootInfo, type DesktopBootInfo } from "../../api/shell_api";
import type { UpdaterStage } from "../../shell/updates/app_updater";
import type { SettingsPageText } from "../settings_text";

const BUSY_STAGES: readonly UpdaterStage[] = ["checking", "available", "preparing", "downloading", "installing", "restarting"];

export function frontEndVersion(manifest: { version?: unknown } = packageManifest): string {
  return typeof manifest.version === "string" && manifest.version.trim() ? manifest.version.trim() : "unknown";
}

export interface AboutPageProps {
  text: SettingsPageText;
  updaterConfigured: boolean;
  updaterStage: UpdaterStage;
  onInstallUpdate: () => void;
  loadBootInfo?: () => Promise<DesktopBootInfo>;
}

export function AboutPage({ text, updaterConfigured, updaterStage, onInstallUpdate, loadBootInfo = getDesktopBootInfo }: AboutPageProps) {
  const [bootInfo, setBootInfo] = useState<DesktopBootInfo>(BROWSER_PREVIEW_BOOT_INFO);
  useEffect(() => {
    let live = true;
    void loadBootInfo().then((info) => live && setBootInfo(info));
    return () => {
      live = false;
    };
  }, [loadBootInfo]);
  const busy = BUSY_STAGES.includes(updaterStage);
  const facts: Array<[string, string]> = [
    [text.aboutRuntime, bootInfo.runtime],
    [text.aboutShell, bootInfo.shell],
    [text.aboutPlatform, bootInfo.platform],
    [text.aboutBootVersion, bootInfo.version],
  ];
  return (
    <div className="lu-settings-page-stack" data-testid="settings-about-page">
      <header className="lu-settings-about-header">
        <h3 className="lu-settings-about-name">Zazava</h3>
        <p className="lu-settings-page-subtitle">{text.aboutProductDescription}</p>
      </header>
      <section className="lu-settings-group">
        <div className="lu-settings-row">
          <div className="lu-settings-row-text">
            <span className="lu-settings-field-label">{text.aboutVersion}</span>
            <span className="lu-settings-about-value" data-testid="settings-about-version">
              {frontEndVersion()}
            </span>
          </div>
          {updaterConfigured ? (
            <button type="button" className="lu-settings-button lu-settings-button--primary" data-testid="settings-about-install" disabled={busy} aria-busy={busy || undefined} onClick={onInstallUpdate}>
              {busy ? <span className="lu-settings-spinner" aria-hidden="true" /> : null}
              {text.aboutInstallLatest}
            </button>
          ) : null}
        </div>
        <dl className="lu-settings-facts">
          {facts.map(([label, value]) => (
            <div className="lu-settings-fact" key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      </section>
    </div>
  );
}
