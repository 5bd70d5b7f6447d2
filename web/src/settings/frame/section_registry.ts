// The settings sections: the fixed navigation order with its groups, and
// the registry of the sections this build has. A section appears in the
// navigation only once it is registered, so a page added later registers
// itself (registered_sections.ts) without touching the panel.
import type { ComponentType, LazyExoticComponent } from "react";
import type { AppSettings } from "../../api/settings/app_settings";
import type { SettingsPageText } from "../settings_text";

/** What every settings page receives from the panel. */
export interface SettingsSectionProps {
  text: SettingsPageText;
  locale: string;
  appSettings: AppSettings;
  /** Applies `next` at once and saves it after `delayMs` (320 by default) unless a later edit comes first. */
  onAppSettingsAutoSave: (next: AppSettings, delayMs?: number) => void;
  /** Saves the latest record (or `next`) now. */
  onFlushAppSettingsAutoSave: (next?: AppSettings) => Promise<AppSettings>;
  /** Shows another section of the panel. */
  onNavigate: (section: string) => void;
}

export interface SettingsHeading {
  title: string;
  subtitle: string;
}

export interface SettingsSectionDefinition {
  id: SettingsSectionId;
  /** The page, a module of its own fetched the first time the section shows. */
  page: LazyExoticComponent<ComponentType<SettingsSectionProps>>;
  heading: (text: SettingsPageText, locale: string) => SettingsHeading;
  /** The navigation label when the section's text is not in the shared table. */
  navLabel?: (locale: string) => string;
  /** A counter or notice shown beside the navigation label. */
  NavBadge?: ComponentType;
  /** A body without the standard inner spacing and frame. */
  plainBody?: boolean;
}

type NavTextKey = {
  [K in keyof SettingsPageText]: SettingsPageText[K] extends string ? K : never;
}[keyof SettingsPageText];

export interface NavGroup {
  label: NavTextKey;
  sections: Array<{ id: string; label: NavTextKey | null }>;
}

/** Every section in display order; `label` null: the section names itself. */
export const SETTINGS_NAVIGATION = [
  {
    label: "navGroupBasics",
    sections: [
      { id: "gettingStarted", label: null },
      { id: "general", label: "navGeneral" },
      { id: "shortcuts", label: "navShortcuts" },
      { id: "voiceInput", label: "navVoiceInput" },
      { id: "codexPrompts", label: "navCodexPrompts" },
      { id: "diagnostics", label: "navDiagnostics" },
    ],
  },
  {
    label: "navGroupWorkflow",
    sections: [
      { id: "symphony", label: "navSymphony" },
      { id: "aiAssistant", label: "navAiAssistant" },
      { id: "plugins", label: "navPlugins" },
      { id: "skills", label: "navSkills" },
      { id: "mcpServers", label: "navMcpServers" },
      { id: "statusCards", label: "navStatusCards" },
    ],
  },
  {
    label: "navGroupExperience",
    sections: [
      { id: "interfaceLanguage", label: "navInterfaceLanguage" },
      { id: "appearance", label: "navAppearance" },
      { id: "starfield", label: null },
      { id: "pet", label: "navPet" },
      { id: "dynamicIsland", label: "navDynamicIsland" },
    ],
  },
  {
    label: "navGroupConnections",
    sections: [
      { id: "remoteCodexEnvironments", label: "navRemoteCodexEnvironments" },
      { id: "murrel", label: "navMurrel" },
      { id: "mobile", label: "navMobile" },
    ],
  },
  {
    label: "navGroupModels",
    sections: [
      { id: "modelOutput", label: "navModelOutput" },
      { id: "zelm", label: "sectionZelmTitle" },
      { id: "codexAccountGateway", label: "navCodexAccountGateway" },
      { id: "providers", label: "navProviders" },
      { id: "suppliers", label: "navSuppliers" },
    ],
  },
  {
    label: "navGroupAdvanced",
    sections: [
      { id: "dataMigration", label: "navDataMigration" },
      { id: "memory", label: "navMemory" },
      { id: "experiments", label: "navExperiments" },
      { id: "about", label: "navAbout" },
    ],
  },
] as const satisfies readonly NavGroup[];

export type SettingsSectionId = (typeof SETTINGS_NAVIGATION)[number]["sections"][number]["id"];

export const INITIAL_SETTINGS_SECTION: SettingsSectionId = "general";

const registry = new Map<string, SettingsSectionDefinition>();

export function registerSettingsSection(definition: SettingsSectionDefinition): void {
  registry.set(definition.id, definition);
}

export function registeredSettingsSection(id: string): SettingsSectionDefinition | undefined {
  return registry.get(id);
}

export interface VisibleNavGroup {
  label: NavTextKey;
  sections: Array<{ definition: SettingsSectionDefinition; label: NavTextKey | null }>;
}

/** The navigation as shown: registered sections only, empty groups left out. */
export function visibleSettingsNavigation(): VisibleNavGroup[] {
  return SETTINGS_NAVIGATION.map((group) => ({
    label: group.label,
    sections: group.sections.flatMap((entry) => {
      const definition = registry.get(entry.id);
      return definition ? [{ definition, label: entry.label }] : [];
    }),
  })).filter((group) => group.sections.length > 0);
}

/** The section to show for a request: the requested one when it is built, else the first built one. */
export function resolveSettingsSection(requested: string | null | undefined): SettingsSectionDefinition | null {
  const wanted = registry.get(requested ?? INITIAL_SETTINGS_SECTION);
  if (wanted) return wanted;
  return visibleSettingsNavigation()[0]?.sections[0]?.definition ?? null;
}

export function navLabelOf(entry: { definition: SettingsSectionDefinition; label: NavTextKey | null }, text: SettingsPageText, locale: string): string {
  if (entry.label !== null) return text[entry.label];
  return entry.definition.navLabel?.(locale) ?? entry.definition.heading(text, locale).title;
}
