// The side chat's "/" menu offers only the commands that change its next message.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createComposerDocumentFromPlainText, composerDocumentPlainText, type ComposerDocument } from "../composer_document";
import { getComposerText } from "../composer_texts";
import { useSideSlashMenu } from "../side_slash_menu";

function Menu(props: { text: string; fastAvailable: boolean; run: (id: string) => void; setDocument: (document: ComposerDocument) => void }) {
  const menu = useSideSlashMenu({ document: createComposerDocumentFromPlainText(props.text), locale: "en-US", texts: getComposerText("en-US"), fastAvailable: props.fastAvailable, setDocument: props.setDocument, run: props.run });
  return <div>{menu.element}</div>;
}

describe("side chat slash menu", () => {
  afterEach(cleanup);

  it.each([
    ["/", true, ["/fast", "/reasoning", "/model", "/permissions", "/plan"]],
    ["/", false, ["/reasoning", "/model", "/permissions", "/plan"]],
    ["/p", true, ["/permissions", "/plan"]],
    ["/comp", true, []],
  ])("%s (fast %s) offers %j", (text, fastAvailable, expected) => {
    render(<Menu text={text} fastAvailable={fastAvailable} run={vi.fn()} setDocument={vi.fn()} />);
    const offered = screen.queryAllByRole("option").map((row) => /\/[a-z]+/.exec(row.textContent ?? "")?.[0]);
    expect(offered).toEqual(expected);
  });

  it("choosing a command removes the typed word and runs it", () => {
    const run = vi.fn();
    const setDocument = vi.fn();
    render(<Menu text="/pla" fastAvailable run={run} setDocument={setDocument} />);
    fireEvent.mouseDown(screen.getByRole("option"));
    fireEvent.click(screen.getByRole("option"));
    expect(run).toHaveBeenCalledWith("plan");
    expect(composerDocumentPlainText(setDocument.mock.calls[0]?.[0] as ComposerDocument).trim()).toBe("");
  });
});
