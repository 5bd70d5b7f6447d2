// The Codex pet catalogue and the desktop pet's store as the pet screens
// receive them. A pet that could not be drawn (no sheet, no grid, no idle
// animation) is dropped rather than kept half-empty.
import { asFlag, asListOf, asNumber, asNumberOrNull, asRecord, asText, asTextOrNull, isFiniteNumber, isPlainObject, type JsonRecord } from "../normalize";

export interface CodexPetFrame {
  spriteIndex: number;
  durationMs: number;
}

export interface CodexPetAnimation {
  frames: CodexPetFrame[];
  loopStart: number | null;
  fallback: string;
}

export interface CodexPet {
  id: string;
  selector: string;
  displayName: string;
  description: string | null;
  spritesheetPath: string;
  assetVersion: string;
  columns: number;
  rows: number;
  frameWidth: number;
  frameHeight: number;
  frameCount: number;
  animations: Record<string, CodexPetAnimation>;
}

export interface CodexPetCatalogError {
  id: string | null;
  path: string;
  message: string;
}

export interface CodexPetCatalog {
  codexHome: string;
  configuredPetSelector: string | null;
  pets: CodexPet[];
  errors: CodexPetCatalogError[];
}

export const EMPTY_CODEX_PET_CATALOG: CodexPetCatalog = Object.freeze({
  codexHome: "",
  configuredPetSelector: null,
  pets: [],
  errors: [],
});

function positiveWholeNumber(value: unknown): number | null {
  return Number.isInteger(value) && (value as number) > 0 ? (value as number) : null;
}

function normalizeAnimation(value: unknown, frameCount: number): CodexPetAnimation {
  const raw = asRecord(value);
  const frames = (Array.isArray(raw.frames) ? raw.frames : [])
    .filter(isPlainObject)
    .filter(
      (frame) =>
        Number.isInteger(frame.spriteIndex) &&
        (frame.spriteIndex as number) >= 0 &&
        (frame.spriteIndex as number) < frameCount &&
        isFiniteNumber(frame.durationMs) &&
        frame.durationMs > 0,
    )
    .map((frame) => ({
      spriteIndex: frame.spriteIndex as number,
      durationMs: Math.max(1, Math.round(frame.durationMs as number)),
    }));
  const loopStart = raw.loopStart;
  return {
    frames,
    loopStart: Number.isInteger(loopStart) && (loopStart as number) >= 0 && (loopStart as number) < frames.length ? (loopStart as number) : null,
    fallback: asTextOrNull(raw.fallback) ?? "idle",
  };
}

export function normalizeCodexPet(value: unknown): CodexPet | null {
  const raw = asRecord(value);
  const id = asTextOrNull(raw.id);
  const selector = asTextOrNull(raw.selector);
  const spritesheetPath = asTextOrNull(raw.spritesheetPath);
  const grid = {
    frameWidth: positiveWholeNumber(raw.frameWidth),
    frameHeight: positiveWholeNumber(raw.frameHeight),
    columns: positiveWholeNumber(raw.columns),
    rows: positiveWholeNumber(raw.rows),
    frameCount: positiveWholeNumber(raw.frameCount),
  };
  if (id === null || selector === null || spritesheetPath === null) return null;
  if (Object.values(grid).some((size) => size === null)) return null;
  const frameCount = grid.frameCount as number;
  const animations: Record<string, CodexPetAnimation> = {};
  for (const [name, animation] of Object.entries(asRecord(raw.animations))) {
    if (isPlainObject(animation)) animations[name] = normalizeAnimation(animation, frameCount);
  }
  if (!animations.idle) return null;
  return {
    id,
    selector,
    displayName: asTextOrNull(raw.displayName) ?? id,
    description: asTextOrNull(raw.description),
    spritesheetPath,
    assetVersion: asTextOrNull(raw.assetVersion) ?? "unknown",
    columns: grid.columns as number,
    rows: grid.rows as number,
    frameWidth: grid.frameWidth as number,
    frameHeight: grid.frameHeight as number,
    frameCount,
    animations,
  };
}

export function normalizeCodexPetCatalog(value: unknown): CodexPetCatalog {
  const raw = asRecord(value);
  return {
    codexHome: asText(raw.codexHome),
    configuredPetSelector: asTextOrNull(raw.configuredPetSelector),
    pets: asListOf(raw.pets, normalizeCodexPet),
    errors: (Array.isArray(raw.errors) ? raw.errors : []).filter(isPlainObject).map((error) => ({
      id: asTextOrNull(error.id),
      path: asText(error.path),
      message: asText(error.message),
    })),
  };
}

export const DEFAULT_PET_USER_ID = "desktop-pet";

export interface PetStore {
  adopted: boolean;
  userId: string;
  snapshot: JsonRecord | null;
  persistedRecord: JsonRecord | null;
  lastError: string | null;
  ownerId: string | null;
  ownerExpiresAt: number | null;
  queuedActionCount: number;
  updatedAt: number | null;
}

export function normalizePetStore(value: unknown): PetStore {
  const raw = asRecord(value);
  return {
    adopted: asFlag(raw.adopted),
    userId: asTextOrNull(raw.userId) ?? DEFAULT_PET_USER_ID,
    snapshot: isPlainObject(raw.snapshot) ? raw.snapshot : null,
    persistedRecord: isPlainObject(raw.persistedRecord) ? raw.persistedRecord : null,
    lastError: asTextOrNull(raw.lastError),
    ownerId: asTextOrNull(raw.ownerId),
    ownerExpiresAt: asNumberOrNull(raw.ownerExpiresAt),
    queuedActionCount: asNumber(raw.queuedActionCount),
    updatedAt: asNumberOrNull(raw.updatedAt),
  };
}
