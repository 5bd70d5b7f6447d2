// Texts of the Markdown renderer.

export interface MarkdownText {
  copied: string;
  copy: string;
  copyPath: string;
  revealFileLocation: string;
  openInExternalBrowser: string;
  parsingMarkdown: string;
  mermaidDiagram: string;
  mermaidDiagramViewport: string;
  mermaidRendering: string;
  mermaidRenderFailed: string;
  mermaidRetry: string;
  mermaidZoomOut: string;
  mermaidZoomIn: string;
  mermaidResetZoom: string;
  mermaidCopySource: string;
  mermaidSourceCopied: string;
  mermaidOpenFullscreen: string;
  mermaidCloseFullscreen: string;
  mermaidFullscreenDescription: string;
}

const ZH: MarkdownText = {
  copied: "已复制",
  copy: "复制",
  copyPath: "复制路径",
  revealFileLocation: "打开文件所在路径",
  openInExternalBrowser: "使用外部浏览器打开",
  parsingMarkdown: "正在快速解析 Markdown...",
  mermaidDiagram: "Mermaid 图表",
  mermaidDiagramViewport: "Mermaid 图表查看区域",
  mermaidRendering: "正在渲染图表...",
  mermaidRenderFailed: "图表渲染失败",
  mermaidRetry: "重新渲染",
  mermaidZoomOut: "缩小图表",
  mermaidZoomIn: "放大图表",
  mermaidResetZoom: "重置缩放",
  mermaidCopySource: "复制 Mermaid 源码",
  mermaidSourceCopied: "已复制 Mermaid 源码",
  mermaidOpenFullscreen: "全屏查看图表",
  mermaidCloseFullscreen: "关闭图表全屏视图",
  mermaidFullscreenDescription: "在大视图中查看和缩放 Mermaid 图表。",
};

const EN: MarkdownText = {
  copied: "Copied",
  copy: "Copy",
  copyPath: "Copy path",
  revealFileLocation: "Open file location",
  openInExternalBrowser: "Open in external browser",
  parsingMarkdown: "Parsing Markdown quickly...",
  mermaidDiagram: "Mermaid diagram",
  mermaidDiagramViewport: "Mermaid diagram viewport",
  mermaidRendering: "Rendering diagram...",
  mermaidRenderFailed: "Diagram rendering failed",
  mermaidRetry: "Render again",
  mermaidZoomOut: "Zoom out",
  mermaidZoomIn: "Zoom in",
  mermaidResetZoom: "Reset zoom",
  mermaidCopySource: "Copy Mermaid source",
  mermaidSourceCopied: "Mermaid source copied",
  mermaidOpenFullscreen: "View diagram fullscreen",
  mermaidCloseFullscreen: "Close diagram fullscreen view",
  mermaidFullscreenDescription: "View and zoom the Mermaid diagram in a larger workspace.",
};

export function getMarkdownText(locale: string): MarkdownText {
  return locale === "zh-CN" ? ZH : EN;
}
