// A fenced code block: language, copy button and numbered, highlighted lines.
import { useCopyFeedback } from "../shell/use_copy_feedback";
import { highlightCodeByLines } from "./highlight";
import type { MarkdownText } from "./markdown_texts";

export function CodeBlock(props: { code: string; language: string | null; highlight: boolean; texts: MarkdownText }) {
  const { copied, copy } = useCopyFeedback(1500);
  const lines = highlightCodeByLines(props.code, props.language, props.highlight);
  return (
    <div className="lu-code-block" data-language={props.language ?? "code"}>
      <div className="lu-code-block-header">
        <span className="lu-code-block-lang">{props.language ?? "code"}</span>
        <button type="button" className="lu-code-block-copy" onClick={() => copy(props.code)}>
          {copied ? props.texts.copied : props.texts.copy}
        </button>
      </div>
      <pre className="lu-code-block-body">
        <code>
          {lines.map((line, index) => (
            <span className="lu-code-line" key={index}>
              <span className="lu-code-line-number">{index + 1}</span>
              <span className="lu-code-line-content">
                {typeof line === "string"
                  ? line
                  : line.map((piece, pieceIndex) =>
                      typeof piece === "string" ? (
                        piece
                      ) : (
                        <span key={pieceIndex} className={piece.classes.join(" ")}>
                          {piece.text}
                        </span>
                      ),
                    )}
              </span>
              {"\n"}
            </span>
          ))}
        </code>
      </pre>
    </div>
  );
}
