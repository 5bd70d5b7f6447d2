// The "general" page as a settings section: the launch-at-login state, the
// codex path hint, the sound preview and the default provider bound to the
// desktop calls and the application's stores.
import { useEffect, useMemo, useState } from "react";
import { getDefaultCodexBinHint } from "../../api/command_table";
import { isCommandUnavailable } from "../../api/runtime";
import { getLaunchOnStartupEnabled, setLaunchOnStartupEnabled } from "../../api/settings_api";
import {
  createSoundPlayerSlot,
  normalizeNotificationSoundId,
  normalizeNotificationVolume,
  playNotificationSound,
  resolveNotificationSoundUrl,
} from "../../shell/attention/notification_sounds";
import { toast } from "../../shell/modal/toast_store";
import { handleProviderStoreChange, useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";
import type { SettingsSectionProps } from "../frame/section_registry";
import { GeneralPage } from "./general_page";

type LaunchState = { available: boolean; enabled: boolean; loading: boolean };

function useLaunchOnStartup() {
  const [state, setState] = useState<LaunchState>({ available: true, enabled: false, loading: true });
  useEffect(() => {
    let live = true;
    getLaunchOnStartupEnabled()
      .then((enabled) => live && setState({ available: true, enabled: enabled === true, loading: false }))
      .catch((error: unknown) => live && setState({ available: !isCommandUnavailable(error), enabled: false, loading: false }));
    return () => {
      live = false;
    };
  }, []);
  const change = (enabled: boolean) => {
    setState((current) => ({ ...current, loading: true }));
    setLaunchOnStartupEnabled({ enabled })
      .then((inForce) => setState({ available: true, enabled: inForce === true, loading: false }))
      .catch((error: unknown) => {
        setState((current) => ({ ...current, loading: false }));
        if (!isCommandUnavailable(error)) toast({ variant: "destructive", title: error instanceof Error ? error.message : String(error) });
      });
  };
  return { state, change };
}

function useCodexBinHint(): string | null {
  const [hint, setHint] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    getDefaultCodexBinHint()
      .then((value: unknown) => live && setHint(typeof value === "string" && value.trim() ? value : null))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return hint;
}

export default function GeneralSection(props: SettingsSectionProps) {
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const launch = useLaunchOnStartup();
  const codexBinHint = useCodexBinHint();
  const previewSlot = useMemo(createSoundPlayerSlot, []);
  const soundId = normalizeNotificationSoundId(props.appSettings.notificationSoundAiReplyId);
  const volume = normalizeNotificationVolume(props.appSettings.notificationSoundAiReplyVolume);
  return (
    <GeneralPage
      text={props.text}
      locale={props.locale}
      appSettings={props.appSettings}
      localProviderStore={providerStore}
      defaultCodexBinHint={codexBinHint}
      launchOnStartupEnabled={launch.state.enabled}
      launchOnStartupLoading={launch.state.loading}
      onSetLaunchOnStartupEnabled={launch.state.available ? launch.change : null}
      aiReplySoundId={soundId}
      aiReplySoundVolume={volume}
      onAppSettingsAutoSave={props.onAppSettingsAutoSave}
      onFlushAppSettingsAutoSave={props.onFlushAppSettingsAutoSave}
      onPreviewAiReplySound={(id = soundId, level = volume) => playNotificationSound(resolveNotificationSoundUrl(id), level, previewSlot)}
      onSetDefaultProvider={(activeId) => {
        const store = useWorkspaceDataStore.getState().providerStore;
        handleProviderStoreChange({ ...store, activeId })
          .then(() => toast({ title: props.text.defaultProviderUpdated }))
          .catch((error: unknown) => toast({ variant: "destructive", title: error instanceof Error ? error.message : String(error) }));
      }}
    />
  );
}
