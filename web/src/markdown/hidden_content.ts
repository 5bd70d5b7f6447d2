// The IM bridge hides context and action blocks inside thread text; they are
// removed wherever thread text is shown or copied.

const CONTEXT_OPEN = "<!--ZAZAVA_MURREL_CONTEXT";
const ACTION_OPEN = "[[ZAZAVA_MURREL_ACTION";

function removeBlocks(text: string, open: string, close: string, dropUnterminated: boolean): string {
  let result = "";
  let cursor = 0;
  for (;;) {
    const start = text.indexOf(open, cursor);
    if (start < 0) return result + text.slice(cursor);
    result += text.slice(cursor, start);
    const end = text.indexOf(close, start + open.length);
    if (end < 0) return dropUnterminated ? result : result + text.slice(start);
    cursor = end + close.length;
  }
}

export function stripMurrelHiddenContent(text: string): string {
  const withoutContext = removeBlocks(text, CONTEXT_OPEN, "-->", false);
  return removeBlocks(withoutContext, ACTION_OPEN, "]]", true).trim();
}

/** Removes every "<!--PERMISSION:" comment up to its "-->", across lines. */
export function stripPermissionComments(text: string): string {
  return removeBlocks(text, "<!--PERMISSION:", "-->", false);
}
