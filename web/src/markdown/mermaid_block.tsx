// A Mermaid diagram: rendered by the Mermaid library (loaded on first use,
// strict security level, the page's theme colours), its SVG sanitised before
// it reaches the DOM; zoom, copy and a full-screen view.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Mermaid } from "mermaid";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shell/modal/dialog";
import { useCopyFeedback } from "../shell/use_copy_feedback";
import { fittedDiagramSize, mermaidConfig, readMermaidPalette } from "./mermaid_theme";
import { sanitizeSvg } from "./sanitize";
import type { MarkdownText } from "./markdown_texts";

export const MERMAID_LANGUAGES = ["mermaid", "mmd"];
export const MERMAID_FENCE = /^[ \t]{0,3}(`{3,}|~{3,})[ \t]*(mermaid|mmd)(\s|$)/im;

export function isMermaidLanguage(language: string | null): boolean {
  return language !== null && MERMAID_LANGUAGES.includes(language.trim().toLowerCase());
}

let mermaidLoad: Promise<Mermaid> | null = null;
let renderQueue: Promise<unknown> = Promise.resolve();

function loadMermaid(): Promise<Mermaid> {
  mermaidLoad ??= import("mermaid").then((module) => module.default);
  return mermaidLoad;
}

/** One render at a time for the page, after its fonts are ready. */
function renderDiagram(source: string, config: Record<string, unknown>): Promise<string> {
  const run = renderQueue.then(async () => {
    await document.fonts?.ready;
    const mermaid = await loadMermaid();
    mermaid.initialize(config);
    const { svg } = await mermaid.render(`zazava-mermaid-${crypto.randomUUID()}`, source);
    return sanitizeSvg(svg);
  });
  renderQueue = run.catch(() => undefined);
  return run;
}

export function mermaidErrorText(error: unknown): string {
  const record = typeof error === "object" && error !== null ? (error as { message?: unknown; str?: unknown }) : null;
  const text = typeof record?.message === "string" && record.message ? record.message : typeof record?.str === "string" ? record.str : String(error);
  return text.trim().slice(0, 1200);
}

const ZOOM_MIN = 0.6;
const ZOOM_MAX = 2.4;
const ZOOM_STEP = 0.2;
const COPIED_MS = 1_500;

export function stepMermaidZoom(zoom: number, delta: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round((zoom + delta) * 10) / 10));
}

/** The page's theme, read again (once per frame at most) when the root, body or shell container changes its look. */
function useMermaidTheme(anchor: React.RefObject<HTMLElement | null>) {
  const [theme, setTheme] = useState(() => readMermaidPalette(null));
  useEffect(() => {
    let frame: number | null = null;
    const read = () => {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        const next = readMermaidPalette(anchor.current);
        setTheme((previous) => (JSON.stringify(previous) === JSON.stringify(next) ? previous : next));
      });
    };
    read();
    const observer = new MutationObserver(read);
    const options = { attributes: true, attributeFilter: ["class", "data-theme", "data-accent-color", "style"] };
    for (const element of [document.documentElement, document.body, anchor.current?.closest(".lu-app-shell") ?? null]) if (element) observer.observe(element, options);
    return () => {
      observer.disconnect();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [anchor]);
  return theme;
}

function DiagramViewport(props: { svg: string | null; error: string | null; loading: boolean; source: string; zoom: number; texts: MarkdownText; onRetry: () => void }) {
  const viewport = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = viewport.current;
    if (!element) return undefined;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useLayoutEffect(() => {
    const svg = viewport.current?.querySelector("svg");
    if (!svg) return;
    svg.setAttribute("role", "img");
    if (!svg.getAttribute("aria-label")) svg.setAttribute("aria-label", props.texts.mermaidDiagram);
    svg.removeAttribute("width");
    svg.removeAttribute("height");
    const box = svg.viewBox?.baseVal;
    if (box && box.width > 0 && box.height > 0 && width > 0) {
      const size = fittedDiagramSize(box, width, props.zoom);
      svg.style.width = `${size.width}px`;
      svg.style.height = `${size.height}px`;
      svg.style.maxWidth = "none";
    }
  }, [props.svg, props.zoom, props.texts, width]);
  return (
    <div ref={viewport} className="lu-mermaid-viewport" tabIndex={0} aria-label={props.texts.mermaidDiagramViewport} aria-busy={props.loading}>
      {props.loading ? (
        <span>{props.texts.mermaidRendering}</span>
      ) : props.error !== null ? (
        <div className="lu-mermaid-error">
          <strong>{props.texts.mermaidRenderFailed}</strong>
          <div>{props.error}</div>
          <pre>{props.source}</pre>
          <button type="button" onClick={props.onRetry}>
            {props.texts.mermaidRetry}
          </button>
        </div>
      ) : (
        <div className="lu-mermaid-svg" dangerouslySetInnerHTML={{ __html: props.svg ?? "" }} />
      )}
    </div>
  );
}

function Toolbar(props: { zoom: number; onZoom: (zoom: number) => void; source: string; texts: MarkdownText; onFullscreen?: () => void }) {
  const { copied, copy } = useCopyFeedback(COPIED_MS);
  const { texts, zoom } = props;
  return (
    <div className="lu-mermaid-toolbar">
      {props.onFullscreen ? <span>Mermaid</span> : null}
      <button type="button" aria-label={texts.mermaidZoomOut} disabled={zoom <= ZOOM_MIN} onClick={() => props.onZoom(stepMermaidZoom(zoom, -ZOOM_STEP))}>
        −
      </button>
      <span>{Math.round(zoom * 100)}%</span>
      <button type="button" aria-label={texts.mermaidZoomIn} disabled={zoom >= ZOOM_MAX} onClick={() => props.onZoom(stepMermaidZoom(zoom, ZOOM_STEP))}>
        +
      </button>
      <button type="button" aria-label={texts.mermaidResetZoom} disabled={zoom === 1} onClick={() => props.onZoom(1)}>
        1:1
      </button>
      <button type="button" aria-label={copied ? texts.mermaidSourceCopied : texts.mermaidCopySource} onClick={() => copy(props.source)}>
        {copied ? texts.copied : texts.copy}
      </button>
      {props.onFullscreen ? (
        <button type="button" aria-label={texts.mermaidOpenFullscreen} onClick={props.onFullscreen}>
          ⛶
        </button>
      ) : null}
    </div>
  );
}

export function MermaidBlock(props: { source: string; texts: MarkdownText }) {
  const anchor = useRef<HTMLDivElement>(null);
  const theme = useMermaidTheme(anchor);
  const [state, setState] = useState<{ svg: string | null; error: string | null; key: string | null }>({ svg: null, error: null, key: null });
  const [zoom, setZoom] = useState(1);
  const [retry, setRetry] = useState(0);
  const [fullscreen, setFullscreen] = useState(false);
  const [zoomSource, setZoomSource] = useState(props.source);
  if (zoomSource !== props.source) {
    setZoomSource(props.source);
    setZoom(1);
  }
  const key = `${retry}\u0000${JSON.stringify(theme)}\u0000${props.source}`;
  useEffect(() => {
    let alive = true;
    renderDiagram(props.source, mermaidConfig(theme.palette, theme.dark, theme.fontFamily)).then(
      (svg) => alive && setState({ svg, error: null, key }),
      (error: unknown) => alive && setState({ svg: null, error: mermaidErrorText(error), key }),
    );
    return () => {
      alive = false;
    };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const viewport = { svg: state.svg, error: state.error, loading: state.key !== key, source: props.source, zoom, texts: props.texts, onRetry: () => setRetry((value) => value + 1) };
  return (
    <div ref={anchor} className="lu-mermaid" data-testid="mermaid-block">
      <Toolbar zoom={zoom} onZoom={setZoom} source={props.source} texts={props.texts} onFullscreen={() => setFullscreen(true)} />
      <DiagramViewport {...viewport} />
      <Dialog open={fullscreen} onOpenChange={setFullscreen}>
        <DialogContent className="lu-mermaid-fullscreen" closeLabel={props.texts.mermaidCloseFullscreen}>
          <DialogHeader>
            <DialogTitle>{props.texts.mermaidDiagram}</DialogTitle>
            <DialogDescription>{props.texts.mermaidFullscreenDescription}</DialogDescription>
          </DialogHeader>
          <Toolbar zoom={zoom} onZoom={setZoom} source={props.source} texts={props.texts} />
          <DiagramViewport {...viewport} />
        </DialogContent>
      </Dialog>
    </div>
  );
}
