// A Mermaid diagram: rendered by the Mermaid library (loaded on first use,
// strict security level), its SVG sanitised before it reaches the DOM.
import { useEffect, useState } from "react";
import type { Mermaid } from "mermaid";
import { sanitizeSvg } from "./sanitize";
import type { MarkdownText } from "./markdown_texts";

export const MERMAID_LANGUAGES = ["mermaid", "mmd"];
export const MERMAID_FENCE = /^[ \t]{0,3}(`{3,}|~{3,})[ \t]*(mermaid|mmd)(\s|$)/im;

export function isMermaidLanguage(language: string | null): boolean {
  return language !== null && MERMAID_LANGUAGES.includes(language.trim().toLowerCase());
}

type MermaidApi = Mermaid;
let mermaidLoad: Promise<MermaidApi> | null = null;
let renderQueue: Promise<unknown> = Promise.resolve();

function loadMermaid(): Promise<MermaidApi> {
  mermaidLoad ??= import("mermaid").then((module) => {
    module.default.initialize({
      startOnLoad: false,
      securityLevel: "strict",
      suppressErrorRendering: true,
      maxTextSize: 50_000,
      maxEdges: 500,
      logLevel: "fatal",
      theme: "base",
      secure: ["secure", "securityLevel", "startOnLoad", "maxTextSize", "suppressErrorRendering", "maxEdges", "theme", "themeVariables", "themeCSS", "look", "fontFamily", "altFontFamily", "htmlLabels", "darkMode", "dompurifyConfig"],
    });
    return module.default;
  });
  return mermaidLoad;
}

function renderDiagram(source: string): Promise<string> {
  const run = renderQueue.then(async () => {
    const mermaid = await loadMermaid();
    const { svg } = await mermaid.render(`zazava-mermaid-${crypto.randomUUID()}`, source);
    return sanitizeSvg(svg);
  });
  renderQueue = run.catch(() => undefined);
  return run;
}

const ZOOM_MIN = 0.6;
const ZOOM_MAX = 2.4;
const ZOOM_STEP = 0.2;

export function MermaidBlock(props: { source: string; texts: MarkdownText }) {
  const [state, setState] = useState<{ svg: string | null; error: string | null; source: string | null }>({ svg: null, error: null, source: null });
  const [zoom, setZoom] = useState(1);
  const [retry, setRetry] = useState(0);
  const [zoomSource, setZoomSource] = useState(props.source);
  if (zoomSource !== props.source) {
    setZoomSource(props.source);
    setZoom(1);
  }
  useEffect(() => {
    let alive = true;
    renderDiagram(props.source).then(
      (svg) => alive && setState({ svg, error: null, source: props.source }),
      (error: unknown) => alive && setState({ svg: null, error: (error instanceof Error ? error.message : String(error)).trim().slice(0, 1200), source: props.source }),
    );
    return () => {
      alive = false;
    };
  }, [props.source, retry]);
  const loading = state.source !== props.source;
  const step = (delta: number) => setZoom((value) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round((value + delta) * 10) / 10)));
  return (
    <div className="lu-mermaid" data-testid="mermaid-block">
      <div className="lu-mermaid-toolbar">
        <span>Mermaid</span>
        <button type="button" aria-label={props.texts.mermaidZoomOut} disabled={zoom <= ZOOM_MIN} onClick={() => step(-ZOOM_STEP)}>
          −
        </button>
        <span>{Math.round(zoom * 100)}%</span>
        <button type="button" aria-label={props.texts.mermaidZoomIn} disabled={zoom >= ZOOM_MAX} onClick={() => step(ZOOM_STEP)}>
          +
        </button>
        <button type="button" aria-label={props.texts.mermaidResetZoom} disabled={zoom === 1} onClick={() => setZoom(1)}>
          1:1
        </button>
        <button type="button" aria-label={props.texts.mermaidCopySource} onClick={() => void navigator.clipboard?.writeText(props.source).catch(() => undefined)}>
          {props.texts.copy}
        </button>
      </div>
      <div className="lu-mermaid-viewport" tabIndex={0} aria-label={props.texts.mermaidDiagramViewport} aria-busy={loading}>
        {loading ? (
          <span>{props.texts.mermaidRendering}</span>
        ) : state.error !== null ? (
          <div className="lu-mermaid-error">
            <strong>{props.texts.mermaidRenderFailed}</strong>
            <div>{state.error}</div>
            <pre>{props.source}</pre>
            <button type="button" onClick={() => setRetry((value) => value + 1)}>
              {props.texts.mermaidRetry}
            </button>
          </div>
        ) : (
          <div
            role="img"
            aria-label={props.texts.mermaidDiagram}
            style={{ transform: `scale(${zoom})`, transformOrigin: "top left" }}
            dangerouslySetInnerHTML={{ __html: state.svg ?? "" }}
          />
        )}
      </div>
    </div>
  );
}
