// The quick-insert panel: saved phrases (with add, edit and delete) or the
// clipboard history; a row appends its text to the composer.
import { useEffect, useState, type KeyboardEvent } from "react";
import type { QuickInsertEntry } from "./quick_inserts";

export interface QuickInsertTexts {
  phrases: string;
  clipboard: string;
  phrasesTitle: string;
  clipboardTitle: string;
  close: string;
  search: string;
  newPhrase: string;
  save: string;
  append: string;
  edit: string;
  delete: string;
  saveChanges: string;
  cancelEdit: string;
  noPhrases: string;
  noClipboard: string;
  noMatch: string;
  footer: string;
  clear: string;
}

const ZH: QuickInsertTexts = {
  phrases: "常用语",
  clipboard: "粘贴板",
  phrasesTitle: "常用语",
  clipboardTitle: "粘贴板历史",
  close: "关闭快捷插入",
  search: "搜索常用语或粘贴记录",
  newPhrase: "输入常用语，点击保存",
  save: "保存",
  append: "追加到输入框",
  edit: "编辑常用语",
  delete: "删除常用语",
  saveChanges: "保存修改",
  cancelEdit: "取消编辑",
  noPhrases: "还没有常用语。",
  noClipboard: "还没有粘贴记录。",
  noMatch: "没有匹配的内容。",
  footer: "↑↓ 选择 · Enter 插入 · Esc 关闭",
  clear: "清空",
};

const EN: QuickInsertTexts = {
  phrases: "Phrases",
  clipboard: "Clipboard",
  phrasesTitle: "Quick phrases",
  clipboardTitle: "Clipboard history",
  close: "Close quick insert",
  search: "Search phrases or clipboard history",
  newPhrase: "Type a phrase, then save",
  save: "Save",
  append: "Append to composer",
  edit: "Edit phrase",
  delete: "Delete phrase",
  saveChanges: "Save changes",
  cancelEdit: "Cancel edit",
  noPhrases: "No quick phrases yet.",
  noClipboard: "No clipboard history yet.",
  noMatch: "No matching items.",
  footer: "↑↓ select · Enter insert · Esc close",
  clear: "Clear",
};

export function getQuickInsertText(locale: string): QuickInsertTexts {
  return locale === "zh-CN" ? ZH : EN;
}

export function QuickInsertPanel(props: {
  panel: "phrases" | "clipboard";
  texts: QuickInsertTexts;
  phrases: QuickInsertEntry[];
  clipboardHistory: QuickInsertEntry[];
  onAppend: (text: string) => void;
  onCreatePhrase: (text: string) => void;
  onUpdatePhrase: (id: string, text: string) => void;
  onDeletePhrase: (id: string) => void;
  onClearClipboardHistory: () => void;
  onClose: () => void;
}) {
  const { texts } = props;
  const [search, setSearch] = useState("");
  const [active, setActive] = useState(0);
  const [draft, setDraft] = useState("");
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  useEffect(() => {
    setSearch("");
    setActive(0);
    setEditing(null);
  }, [props.panel]);
  const list = props.panel === "phrases" ? props.phrases : props.clipboardHistory;
  const rows = list.filter((entry) => entry.text.toLowerCase().includes(search.toLowerCase()));
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") return props.onClose();
    if ((event.target as HTMLElement).dataset.editField === "true") return;
    if (event.key === "ArrowDown") setActive((value) => (rows.length === 0 ? 0 : (value + 1) % rows.length));
    else if (event.key === "ArrowUp") setActive((value) => (rows.length === 0 ? 0 : (value - 1 + rows.length) % rows.length));
    else if (event.key === "Home") setActive(0);
    else if (event.key === "End") setActive(Math.max(0, rows.length - 1));
    else if (event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && rows[active]) props.onAppend(rows[active]?.text ?? "");
    else return;
    event.preventDefault();
  };
  return (
    <div className="lu-quick-insert" data-testid="quick-insert-panel" onKeyDown={onKeyDown}>
      <div className="lu-quick-insert-header">
        <strong>
          {props.panel === "phrases" ? texts.phrasesTitle : texts.clipboardTitle} {list.length}
        </strong>
        <button type="button" aria-label={texts.close} onClick={props.onClose}>
          ×
        </button>
      </div>
      <input
        autoFocus
        value={search}
        placeholder={texts.search}
        onChange={(event) => {
          setSearch(event.target.value);
          setActive(0);
        }}
      />
      {props.panel === "phrases" ? (
        <form
          className="lu-quick-insert-form"
          onSubmit={(event) => {
            event.preventDefault();
            if (draft.trim().length === 0) return;
            props.onCreatePhrase(draft);
            setDraft("");
          }}
        >
          <input data-edit-field="true" value={draft} placeholder={texts.newPhrase} onChange={(event) => setDraft(event.target.value)} />
          <button type="submit" disabled={draft.trim().length === 0}>
            {texts.save}
          </button>
        </form>
      ) : null}
      <div className="lu-quick-insert-list">
        {list.length === 0 ? <div className="lu-suggestion-empty">{props.panel === "phrases" ? texts.noPhrases : texts.noClipboard}</div> : null}
        {list.length > 0 && rows.length === 0 ? <div className="lu-suggestion-empty">{texts.noMatch}</div> : null}
        {rows.map((entry, index) =>
          editing?.id === entry.id ? (
            <div key={entry.id} className="lu-quick-insert-row">
              <input data-edit-field="true" autoFocus value={editing.text} onChange={(event) => setEditing({ id: entry.id, text: event.target.value })} />
              <button type="button" onClick={() => (props.onUpdatePhrase(entry.id, editing.text), setEditing(null))}>
                {texts.saveChanges}
              </button>
              <button type="button" onClick={() => setEditing(null)}>
                {texts.cancelEdit}
              </button>
            </div>
          ) : (
            <div key={entry.id} className="lu-quick-insert-row" data-active={index === active}>
              <button type="button" className="lu-quick-insert-text" title={texts.append} onClick={() => props.onAppend(entry.text)}>
                {entry.text}
              </button>
              {props.panel === "phrases" ? (
                <>
                  <button type="button" aria-label={texts.edit} onClick={() => setEditing({ id: entry.id, text: entry.text })}>
                    ✎
                  </button>
                  <button type="button" aria-label={texts.delete} onClick={() => props.onDeletePhrase(entry.id)}>
                    ×
                  </button>
                </>
              ) : null}
            </div>
          ),
        )}
      </div>
      {list.length > 0 ? (
        <div className="lu-quick-insert-footer">
          <span>{texts.footer}</span>
          {props.panel === "clipboard" ? (
            <button type="button" onClick={props.onClearClipboardHistory}>
              {texts.clear}
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
