// The lists behind the "@" and "$" menus: plug-ins and workspace files,
// skills and apps, loaded once per route key and shared by concurrent callers.
import { appLog } from "../api/app_log";
import { listApps, listPlugins, listSkills, listWorkspaceFiles } from "../api/command_table";
import { asRecord, asText, isPlainObject } from "../api/normalize";

export interface MentionSuggestion {
  kind: "plugin" | "file";
  command: string;
  name: string;
  description: string;
  path: string;
  badge: string;
}

export interface SkillSuggestion {
  kind: "action" | "skill" | "app";
  command: string;
  name: string;
  description: string;
  path: string;
  badge: string;
  action?: "side-chat";
}

export const MENTION_FILE_LIMIT = 200;

function resultData(answer: unknown): unknown[] {
  const record = asRecord(answer);
  const result = asRecord(record.result);
  const data = result.data ?? record.data ?? answer;
  return Array.isArray(data) ? data : [];
}

function baseName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

export function buildMentionSuggestions(plugins: unknown, files: unknown): MentionSuggestion[] {
  const pluginRows = buildInstalledPlugins(plugins)
    .filter((plugin) => plugin.enabled)
    .map((plugin): MentionSuggestion => ({ kind: "plugin", command: `@${plugin.name}`, name: plugin.label, description: plugin.description, path: plugin.path, badge: "plugin" }));
  const fileList = Array.isArray(files) ? files : resultData(files);
  const fileRows = fileList
    .map((entry) => (typeof entry === "string" ? entry : asText(asRecord(entry).path)))
    .filter((path) => path.length > 0)
    .slice(0, MENTION_FILE_LIMIT)
    .map((path): MentionSuggestion => ({ kind: "file", command: `@${baseName(path)}`, name: baseName(path), description: path, path, badge: "file" }));
  return [...pluginRows, ...fileRows];
}

export interface InstalledPlugin {
  name: string;
  label: string;
  description: string;
  path: string;
  enabled: boolean;
}

/** Installed plug-ins (enabled or not) of a plug-in list answer, for the action menu. */
export function buildInstalledPlugins(plugins: unknown): InstalledPlugin[] {
  const rows: InstalledPlugin[] = [];
  const marketplaces = asRecord(asRecord(plugins).result).marketplaces ?? asRecord(plugins).marketplaces;
  for (const marketplace of Array.isArray(marketplaces) ? marketplaces.filter(isPlainObject) : []) {
    for (const plugin of Array.isArray(marketplace.plugins) ? marketplace.plugins.filter(isPlainObject) : []) {
      const name = asText(plugin.name);
      if (plugin.installed !== true || !name) continue;
      const ui = asRecord(plugin.interface);
      rows.push({
        name,
        label: asText(ui.displayName) || name,
        description: asText(ui.shortDescription) || asText(asRecord(marketplace.interface).displayName) || asText(marketplace.name),
        path: asText(plugin.path) || `plugin://${name}`,
        enabled: plugin.enabled !== false,
      });
    }
  }
  return rows;
}

const installedPluginCache = new Map<string, Promise<InstalledPlugin[]>>();

export function loadInstalledPlugins(route: SuggestionRoute, force = false): Promise<InstalledPlugin[]> {
  const key = routeKey(route, "");
  const cached = installedPluginCache.get(key);
  if (cached && !force) return cached;
  const load = listPlugins({ ...route, forceRemoteSync: false }).then(buildInstalledPlugins, (error: unknown) => {
    appLog("warn", "composer-plugin-menu", "load installed plugins failed", error);
    return [];
  });
  installedPluginCache.set(key, load);
  return load;
}

export function buildSkillSuggestions(skills: unknown, apps: unknown, sideChat: { open: boolean; name: string; description: string }): SkillSuggestion[] {
  const rows: SkillSuggestion[] = [];
  for (const group of resultData(skills)) {
    const entries = isPlainObject(group) && Array.isArray(group.skills) ? group.skills : [group];
    for (const skill of entries.filter(isPlainObject)) {
      if (skill.enabled === false) continue;
      const name = asText(skill.name);
      if (!name) continue;
      const ui = asRecord(skill.interface);
      rows.push({
        kind: "skill",
        command: `$${name}`,
        name: asText(ui.displayName) || name,
        description: asText(ui.shortDescription) || asText(skill.description) || asText(skill.shortDescription) || name,
        path: asText(skill.path),
        badge: "skill",
      });
    }
  }
  for (const app of resultData(apps).filter(isPlainObject)) {
    if (app.isEnabled === false) continue;
    const id = asText(app.id) || asText(app.name);
    if (!id) continue;
    rows.push({ kind: "app", command: `$${id}`, name: asText(app.name) || id, description: asText(app.description) || asText(app.name) || id, path: `app://${id}`, badge: "app" });
  }
  rows.sort((a, b) => a.command.localeCompare(b.command));
  if (sideChat.open) return rows;
  return [{ kind: "action", command: "$side-chat", name: sideChat.name, description: sideChat.description, path: "zazava://actions/side-chat", badge: "action", action: "side-chat" }, ...rows];
}

export function filterMentionSuggestions<T extends { command: string; name: string }>(rows: T[], trigger: "@" | "$", filter: string): T[] {
  const wanted = filter.toLowerCase();
  if (wanted.length === 0) return rows;
  return rows.filter((row) => row.command.toLowerCase().startsWith(`${trigger}${wanted}`) || row.name.toLowerCase().includes(wanted));
}

const mentionCache = new Map<string, Promise<MentionSuggestion[]>>();
const skillCache = new Map<string, Promise<{ skills: unknown; apps: unknown; error: string | null }>>();

export interface SuggestionRoute {
  workspaceId: string;
  profileId: string | null;
  supplierId: string | null;
  realProviderOverride: string | null;
  sessionProfileId: string | null;
}

function routeKey(route: SuggestionRoute, extra: string): string {
  return [route.workspaceId, route.profileId ?? "", route.supplierId ?? "", route.realProviderOverride ?? "", route.sessionProfileId ?? "", extra].join("::");
}

export function loadMentionSuggestions(route: SuggestionRoute, locale: string, force = false): Promise<MentionSuggestion[]> {
  const key = routeKey(route, locale);
  const cached = mentionCache.get(key);
  if (cached && !force) return cached;
  const load = Promise.all([
    listPlugins({ ...route, forceRemoteSync: false }).catch((error: unknown) => {
      appLog("warn", "composer-mentions", "load plugins failed", error);
      return null;
    }),
    listWorkspaceFiles({ workspaceId: route.workspaceId }).catch((error: unknown) => {
      appLog("warn", "composer-mentions", "load workspace files failed", error);
      return [];
    }),
  ]).then(([plugins, files]) => buildMentionSuggestions(plugins, files));
  mentionCache.set(key, load);
  return load;
}

export function loadSkillLists(route: SuggestionRoute, threadId: string | null, force = false): Promise<{ skills: unknown; apps: unknown; error: string | null }> {
  const key = routeKey(route, threadId ?? "");
  const cached = skillCache.get(key);
  if (cached && !force) return cached;
  const load = Promise.all([
    listSkills({ ...route, forceReload: force, ensureSession: false, scope: "workspace" }).then(
      (skills) => ({ skills, error: null as string | null }),
      (error: unknown) => ({ skills: null, error: error instanceof Error ? error.message : String(error) }),
    ),
    listApps({ ...route, threadId, forceRefetch: force }).catch(() => null),
  ]).then(([skills, apps]) => ({ skills: skills.skills, apps, error: skills.error }));
  skillCache.set(key, load);
  return load;
}
