// The tab colour popover: the 16 presets, reset, and a custom colour made on
// a hue/lightness field with a hue slider, or taken from the system colour
// chooser ("More"), which applies its pick at once.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from "react";
import { normalizeTabColor, TAB_COLOR_PRESETS } from "./tab_model";
import { colorFieldValue, CUSTOM_COLOR_INITIAL, CUSTOM_COLOR_SATURATION, hslToHex, placePopover } from "./tab_strip_layout";
import type { TabStripText } from "./tab_texts";

const SIZE_PRESETS = { width: 214, height: 182 };
const SIZE_CUSTOM = { width: 488, height: 316 };

export function TabColorPicker(props: { anchor: HTMLElement | null; texts: TabStripText; onPick: (color: string | null) => void; onClose: () => void }) {
  const [custom, setCustom] = useState(false);
  const [hue, setHue] = useState(CUSTOM_COLOR_INITIAL.hue);
  const [lightness, setLightness] = useState(CUSTOM_COLOR_INITIAL.lightness);
  const [position, setPosition] = useState({ left: 8, top: 8 });
  const rootRef = useRef<HTMLDivElement>(null);
  const { anchor, onClose } = props;

  useLayoutEffect(() => {
    const place = () => {
      if (!anchor) return;
      const rect = anchor.getBoundingClientRect();
      setPosition(placePopover(rect, custom ? SIZE_CUSTOM : SIZE_PRESETS, { width: window.innerWidth, height: window.innerHeight }));
    };
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [anchor, custom]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    const onDown = (event: globalThis.PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) onClose();
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, [onClose]);

  const chosen = hslToHex(hue, CUSTOM_COLOR_SATURATION, lightness);
  const pickFromField = (event: PointerEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const value = colorFieldValue(event.clientX - rect.left, event.clientY - rect.top, rect.width, rect.height);
    setHue(value.hue);
    setLightness(value.lightness);
  };
  return (
    <div ref={rootRef} className="lu-tab-color-picker" data-testid="tab-color-picker" role="dialog" aria-label={props.texts.tabColor} style={{ left: position.left, top: position.top }}>
      <div className="lu-color-presets">
        {TAB_COLOR_PRESETS.map((color) => (
          <button key={color} type="button" aria-label={color} style={{ background: color }} onClick={() => props.onPick(color)} />
        ))}
      </div>
      <div className="lu-tab-color-actions">
        <button type="button" onClick={() => props.onPick(null)}>
          {props.texts.reset}
        </button>
        <button type="button" aria-pressed={custom} onClick={() => setCustom((value) => !value)}>
          {props.texts.custom}
        </button>
      </div>
      {custom ? (
        <div className="lu-tab-color-custom" data-testid="tab-color-custom">
          <div
            className="lu-tab-color-field"
            data-testid="tab-color-field"
            style={{ background: `linear-gradient(to bottom, hsl(0 0% 92% / 0.6), transparent 45%, hsl(0 0% 20% / 0.45)), linear-gradient(to right, ${[0, 60, 120, 180, 240, 300, 360].map((h) => `hsl(${h} ${CUSTOM_COLOR_SATURATION}% 58%)`).join(", ")})` }}
            onPointerDown={(event) => {
              event.currentTarget.setPointerCapture?.(event.pointerId);
              pickFromField(event);
            }}
            onPointerMove={(event) => {
              if (event.buttons & 1) pickFromField(event);
            }}
          >
            <span className="lu-tab-color-marker" style={{ left: `${(hue / 360) * 100}%`, top: `${((92 - lightness) / (92 - 38)) * 100}%` }} />
          </div>
          <input type="range" min={0} max={360} value={hue} aria-label="hue" onChange={(event) => setHue(Number(event.target.value))} />
          <div className="lu-tab-color-actions">
            <span className="lu-tab-color-swatch" style={{ background: chosen }} />
            <label className="lu-tab-color-more">
              {props.texts.more}
              <input type="color" value={chosen} onChange={(event) => props.onPick(normalizeTabColor(event.target.value))} />
            </label>
            <button type="button" data-testid="tab-color-confirm" onClick={() => props.onPick(chosen)}>
              {props.texts.confirm}
            </button>
          </div>
        </div>
      ) : null}
    </div>
  );
}
