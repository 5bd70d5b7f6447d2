// The editor node of a composer token ("@" mention or "$" capability): an
// atomic inline element that carries the body node it stands for.
import type { JSX } from "react";
import { DecoratorNode, type LexicalNode, type NodeKey, type SerializedLexicalNode, type Spread } from "lexical";
import type { TokenNode } from "./composer_document";

export type SerializedComposerTokenNode = Spread<{ token: TokenNode }, SerializedLexicalNode>;

export class ComposerTokenNode extends DecoratorNode<JSX.Element> {
  __token: TokenNode;

  static override getType(): string {
    return "zazava-composer-token";
  }

  static override clone(node: ComposerTokenNode): ComposerTokenNode {
    return new ComposerTokenNode(node.__token, node.__key);
  }

  static override importJSON(serialized: SerializedComposerTokenNode): ComposerTokenNode {
    return new ComposerTokenNode(serialized.token);
  }

  constructor(token: TokenNode, key?: NodeKey) {
    super(key);
    this.__token = token;
  }

  override exportJSON(): SerializedComposerTokenNode {
    return { ...super.exportJSON(), type: ComposerTokenNode.getType(), version: 1, token: this.__token };
  }

  override createDOM(): HTMLElement {
    const element = document.createElement("span");
    element.className = "lu-composer-token-host";
    return element;
  }

  override updateDOM(): false {
    return false;
  }

  override getTextContent(): string {
    return this.__token.trigger + this.__token.label;
  }

  override isInline(): true {
    return true;
  }

  override isKeyboardSelectable(): boolean {
    return true;
  }

  getToken(): TokenNode {
    return this.getLatest().__token;
  }

  override decorate(): JSX.Element {
    const token = this.__token;
    return (
      <span
        className={`lu-composer-token lu-composer-token--${token.type}`}
        data-kind={token.kind}
        data-entity-id={token.entityId}
        contentEditable={false}
      >
        {token.trigger}
        {token.label}
      </span>
    );
  }
}

export function $createComposerTokenNode(token: TokenNode): ComposerTokenNode {
  return new ComposerTokenNode(token);
}

export function $isComposerTokenNode(node: LexicalNode | null | undefined): node is ComposerTokenNode {
  return node instanceof ComposerTokenNode;
}
