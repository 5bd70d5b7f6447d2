// First-run onboarding and the getting-started checklist.
import { isFiniteNumber } from "../normalize";

export const CURRENT_ONBOARDING_VERSION = 1;
export const CURRENT_FIRST_PROJECT_PROMPT_VERSION = 1;
export const GETTING_STARTED_ITEM_IDS = [
  "codexCli",
  "workspace",
  "notifications",
  "routingConcepts",
  "chatCompletions",
  "gatewayConcepts",
] as const;

export function normalizeOnboardingVersion(value: unknown): number {
  return isFiniteNumber(value) && Number.isInteger(value) && value >= 0 ? value : 0;
}

export function normalizeGettingStartedCompletedItems(value: unknown): string[] {
  const items: string[] = [];
  for (const entry of Array.isArray(value) ? value : []) {
    if (typeof entry !== "string") continue;
    const id = entry.trim();
    if ((GETTING_STARTED_ITEM_IDS as readonly string[]).includes(id) && !items.includes(id)) items.push(id);
  }
  return items;
}

export function updateGettingStartedCompletedItem(items: unknown, itemId: string, done: boolean): string[] {
  const current = normalizeGettingStartedCompletedItems(items);
  if (done) return current.includes(itemId) ? current : [...current, itemId];
  return current.filter((id) => id !== itemId);
}

export function shouldShowFirstRunOnboarding(onboardingVersion: unknown, workspaceCount: number): boolean {
  return normalizeOnboardingVersion(onboardingVersion) < CURRENT_ONBOARDING_VERSION && workspaceCount === 0;
}

export function shouldPromptForFirstProject(
  onboardingVersion: unknown,
  firstProjectPromptVersion: unknown,
  workspaceCount: number,
): boolean {
  return (
    normalizeOnboardingVersion(onboardingVersion) >= CURRENT_ONBOARDING_VERSION &&
    normalizeOnboardingVersion(firstProjectPromptVersion) < CURRENT_FIRST_PROJECT_PROMPT_VERSION &&
    workspaceCount === 0
  );
}
