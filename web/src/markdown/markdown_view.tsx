// The component renderer of agent Markdown (CommonMark with the GitHub
// extensions, raw HTML never rendered) and the fast renderer that shows the
// sanitised HTML of long finished replies.
import { Children, isValidElement, useEffect, useState, type MouseEvent, type ReactNode } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { useI18n } from "../i18n/use_i18n";
import { CodeBlock } from "./code_block";
import { stripMurrelHiddenContent, stripPermissionComments } from "./hidden_content";
import { markdownUrlTransform, normalizeMarkdownLocalFileLinks } from "./links";
import { getMarkdownText } from "./markdown_texts";
import { isMermaidLanguage, MermaidBlock } from "./mermaid_block";
import { useInternalBrowserNavigation } from "./navigation";
import { LinkContextMenu, linkContextMenuState, type LinkMenuState } from "./link_context_menus";
import { renderMarkdownWithWasm } from "./wasm_markdown";

function textOf(node: ReactNode): string {
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(textOf).join("");
  if (isValidElement<{ children?: ReactNode }>(node)) return textOf(node.props.children);
  return "";
}

export function preprocessMarkdown(content: string): string {
  return normalizeMarkdownLocalFileLinks(stripMurrelHiddenContent(stripPermissionComments(content)));
}

export function MarkdownView(props: { content: string; streaming?: boolean }) {
  const { locale } = useI18n();
  const texts = getMarkdownText(locale);
  const navigation = useInternalBrowserNavigation();
  const streaming = props.streaming ?? false;
  const [menu, setMenu] = useState<LinkMenuState | null>(null);
  const components: Components = {
    a: ({ href, children }) => (
      <a
        href={href}
        target="_blank"
        rel="noopener noreferrer"
        onClick={(event: MouseEvent) => {
          event.preventDefault();
          if (href) navigation.openLink(href);
        }}
        onContextMenu={(event: MouseEvent) => {
          const state = linkContextMenuState(event, href ?? null, navigation.baseDirectory);
          if (state === null) return;
          event.preventDefault();
          setMenu(state);
        }}
      >
        {children}
      </a>
    ),
    code: ({ className, children }) => {
      const language = /^language-(.+)$/.exec(className ?? "")?.[1] ?? null;
      if (language === null && !className?.startsWith("language-")) {
        const text = textOf(children);
        if (!text.includes("\n")) return <code className="lu-inline-code">{children}</code>;
      }
      const code = textOf(Children.toArray(children)).replace(/\n$/, "");
      if (!streaming && isMermaidLanguage(language)) return <MermaidBlock source={code} texts={texts} />;
      return <CodeBlock code={code} language={language} highlight={!streaming} texts={texts} />;
    },
    pre: ({ children }) => <>{children}</>,
    table: ({ children }) => (
      <div className="lu-markdown-table">
        <table>{children}</table>
      </div>
    ),
  };
  return (
    <div className="lu-markdown" data-testid="markdown">
      <ReactMarkdown remarkPlugins={[remarkGfm]} urlTransform={markdownUrlTransform} skipHtml components={components}>
        {preprocessMarkdown(props.content)}
      </ReactMarkdown>
      <LinkContextMenu locale={locale} state={menu} onClose={() => setMenu(null)} />
    </div>
  );
}

/** Clicks inside converted HTML: links through the navigation service, copy buttons copy their block. */
function useHtmlClicks() {
  const navigation = useInternalBrowserNavigation();
  return (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as HTMLElement;
    const copy = target.closest("[data-mdw-copy]");
    if (copy) {
      event.preventDefault();
      const code = copy.closest(".mdw-codeblock")?.querySelector("code")?.textContent ?? "";
      void navigator.clipboard?.writeText(code).catch(() => undefined);
      return;
    }
    const link = target.closest("a");
    if (link?.getAttribute("href")) {
      event.preventDefault();
      navigation.openLink(link.getAttribute("href") as string);
    }
  };
}

export function HtmlSnapshotView(props: { html: string }) {
  const onClick = useHtmlClicks();
  const navigation = useInternalBrowserNavigation();
  const { locale } = useI18n();
  const [menu, setMenu] = useState<LinkMenuState | null>(null);
  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    const link = (event.target as HTMLElement).closest("a");
    const state = linkContextMenuState(event, link?.getAttribute("href") ?? null, navigation.baseDirectory);
    if (state === null) return;
    event.preventDefault();
    setMenu(state);
  };
  // The HTML comes from renderMarkdownWithWasm, which sanitises it with DOMPurify.
  return (
    <>
      <div className="lu-markdown lu-markdown--fast" data-testid="markdown-fast" onClick={onClick} onContextMenu={onContextMenu} dangerouslySetInnerHTML={{ __html: props.html }} />
      <LinkContextMenu locale={locale} state={menu} onClose={() => setMenu(null)} />
    </>
  );
}

export function FastMarkdownView(props: { content: string }) {
  const { locale } = useI18n();
  const [state, setState] = useState<{ content: string; html: string | null; failed: boolean } | null>(null);
  useEffect(() => {
    let alive = true;
    renderMarkdownWithWasm(props.content, locale).then(
      (html) => alive && setState({ content: props.content, html, failed: false }),
      (error: unknown) => {
        console.warn("[markdown] fast conversion failed", error);
        if (alive) setState({ content: props.content, html: null, failed: true });
      },
    );
    return () => {
      alive = false;
    };
  }, [props.content, locale]);
  if (state === null || state.content !== props.content) return <div className="lu-markdown-parsing">{getMarkdownText(locale).parsingMarkdown}</div>;
  if (state.failed || state.html === null) return null;
  return <HtmlSnapshotView html={state.html} />;
}
