import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { I18nProvider } from "../../i18n/i18n_provider";
import { clampMenuPosition, linkContextMenuState } from "../link_context_menus";
import { MarkdownView } from "../markdown_view";

describe("link context menus", () => {
  it.each([
    ["/home/u/src/app.ts:10", { path: "/home/u/src/app.ts" }],
    ["C:\\work\\a b.rs#L3", { path: "C:\\work\\a b.rs" }],
    ["https://example.com/docs", { url: "https://example.com/docs" }],
    ["mailto:someone@example.com", null],
    ["#section", null],
  ])("a context click on %s opens %j", (href, expected) => {
    const state = linkContextMenuState({ clientX: 20, clientY: 30 }, href);
    if (expected === null) expect(state).toBeNull();
    else expect(state).toMatchObject({ x: 20, y: 30, ...expected });
  });

  it("keeps the menu 8 px inside the window", () => {
    expect(clampMenuPosition(990, 790, 76, { width: 1000, height: 800 })).toEqual({ x: 784, y: 716 });
    expect(clampMenuPosition(-5, 2, 42, { width: 1000, height: 800 })).toEqual({ x: 8, y: 8 });
  });

  it("offers copy path and the folder for a local file link, and closes on Escape", () => {
    render(
      <I18nProvider locale="en-US" languageSetting="en-US">
        <MarkdownView content="See [the file](/home/u/project/notes.md:4) and [docs](https://example.com)." />
      </I18nProvider>,
    );
    fireEvent.contextMenu(screen.getByText("the file"), { clientX: 10, clientY: 10 });
    const menu = screen.getByTestId("file-link-menu");
    expect(menu).toHaveTextContent("Copy path");
    expect(menu).toHaveTextContent("Open file location");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByTestId("file-link-menu")).toBeNull();
    fireEvent.contextMenu(screen.getByText("docs"), { clientX: 10, clientY: 10 });
    expect(screen.getByTestId("browser-link-menu")).toHaveTextContent("Open in external browser");
  });
});
