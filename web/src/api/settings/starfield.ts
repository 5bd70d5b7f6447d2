// The dotted floor drawn behind the splash and the home view: its settings
// record and their limits.
import { clamp, isFiniteNumber, isPlainObject } from "../normalize";

export interface StarfieldSettings {
  homeEnabled: boolean;
  chatEnabled: boolean;
  spacing: number;
  brightness: number;
  starSize: number;
  twinkleEnabled: boolean;
  twinkleDensity: number;
  twinkleSpeed: number;
  twinkleIntensity: number;
}

export const DEFAULT_STARFIELD_SETTINGS: StarfieldSettings = {
  homeEnabled: true,
  chatEnabled: false,
  spacing: 22,
  brightness: 1,
  starSize: 1,
  twinkleEnabled: false,
  twinkleDensity: 0.12,
  twinkleSpeed: 1,
  twinkleIntensity: 1,
};

type NumberField = "spacing" | "brightness" | "starSize" | "twinkleDensity" | "twinkleSpeed" | "twinkleIntensity";

export const STARFIELD_SETTING_LIMITS: Record<NumberField, { min: number; max: number; step: number }> = {
  spacing: { min: 14, max: 40, step: 1 },
  brightness: { min: 0.35, max: 2, step: 0.05 },
  starSize: { min: 0.5, max: 2, step: 0.05 },
  twinkleDensity: { min: 0.02, max: 0.35, step: 0.01 },
  twinkleSpeed: { min: 0.25, max: 3, step: 0.05 },
  twinkleIntensity: { min: 0.2, max: 2, step: 0.05 },
};

export function normalizeStarfieldSettings(value: unknown): StarfieldSettings {
  const raw = isPlainObject(value) ? value : {};
  const flag = (name: "homeEnabled" | "chatEnabled" | "twinkleEnabled") =>
    typeof raw[name] === "boolean" ? raw[name] : DEFAULT_STARFIELD_SETTINGS[name];
  const number = (name: NumberField) => {
    const candidate = raw[name];
    const { min, max } = STARFIELD_SETTING_LIMITS[name];
    return isFiniteNumber(candidate) ? clamp(candidate, min, max) : DEFAULT_STARFIELD_SETTINGS[name];
  };
  return {
    homeEnabled: flag("homeEnabled"),
    chatEnabled: flag("chatEnabled"),
    spacing: number("spacing"),
    brightness: number("brightness"),
    starSize: number("starSize"),
    twinkleEnabled: flag("twinkleEnabled"),
    twinkleDensity: number("twinkleDensity"),
    twinkleSpeed: number("twinkleSpeed"),
    twinkleIntensity: number("twinkleIntensity"),
  };
}
