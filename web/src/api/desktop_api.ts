// The desktop API layer: the one module through which screens reach the
// native side. Screens import functions from here by name and never touch the
// bridge themselves.
export * from "./command_table";
export * from "./settings_api";
export * from "./shell_api";
export * from "./journal_api";
export * from "./thread_api";
export * from "./workspace_api";
export * from "./sidecar_api";
export * from "./events";
export * from "./profiles";
export { listenRiskControlUpdates } from "./revision_gate";
export { appLog } from "./app_log";
export { createFrontendId } from "./ids";
export { getDesktopRuntimeProbe, isDesktopRuntime } from "./runtime";
export { extractThreadHistoryBootstrap, extractThreadHistoryStart } from "./thread_history";
export { applyApplicationZoomScale } from "./zoom_api";
export { emitDynamicIslandApprovalUpdated } from "./island_api";
export * from "./settings/app_settings";
export * from "./settings/hotkeys";
export * from "./settings/onboarding";
export * from "./settings/relay_endpoint";
export * from "./settings/right_panel";
export * from "./settings/starfield";
export * from "./settings/status_panel_cards";
export * from "./settings/thread_stores";
export * from "./settings/voice_prompt";
export * from "./settings/zoom";
export * from "./window_api";
export * from "./dialog_api";
export * from "./thread_helpers";
export { createAppServerEventReplayer } from "./event_replay";
