import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { formatHotkeyLabel, normalizeQueueHotkeySettings, queueIndexFromKeyboardEvent } from "../../api/settings/hotkeys";
import { formatComposerActionShortcutBinding, isComposerActionShortcutLeader, resolveComposerActionShortcut } from "../composer_action_layer";
import { appendInstalledPluginMention, composerDocumentPlainText, createComposerDocumentFromPlainText, createEmptyComposerDocument } from "../composer_document";
import { getComposerText } from "../composer_texts";
import { QueueStrip, queueRowShortcut } from "../queue_strip";

const key = (fields: Partial<KeyboardEvent>) => ({ key: "", code: "", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...fields });

describe("composer action layer", () => {
  it.each([
    [{ ctrlKey: true, key: "k" }, true],
    [{ metaKey: true, key: "K" }, true],
    [{ ctrlKey: true, metaKey: true, key: "k" }, false],
    [{ ctrlKey: true, shiftKey: true, key: "K" }, false],
    [{ ctrlKey: true, altKey: true, key: "k" }, false],
    [{ key: "k" }, false],
  ])("%j arms the layer: %s", (event, arms) => {
    expect(isComposerActionShortcutLeader(key(event))).toBe(arms);
  });

  it("picks the action by letter, or by key position in physical mode", () => {
    expect(resolveComposerActionShortcut(key({ key: "m", code: "KeyM" }), false)).toBe("model");
    // A layout that types another character at M's position.
    expect(resolveComposerActionShortcut(key({ key: "ь", code: "KeyM" }), true)).toBe("model");
    expect(resolveComposerActionShortcut(key({ key: "ь", code: "KeyM" }), false)).toBeNull();
    expect(resolveComposerActionShortcut(key({ key: "x", code: "KeyX" }), false)).toBeNull();
    expect(resolveComposerActionShortcut(key({ key: "M", code: "KeyM", shiftKey: true }), false)).toBeNull();
    expect(formatComposerActionShortcutBinding("voice", "Cmd")).toBe("Cmd+K, V");
  });
});

describe("queue shortcuts", () => {
  it("labels hotkeys and reads Alt+Shift+digit by key code", () => {
    expect(formatHotkeyLabel("alt+shift+enter")).toBe("Alt+Shift+Enter");
    expect(formatHotkeyLabel("alt+up")).toBe("Alt+Up");
    expect(normalizeQueueHotkeySettings({ queueSendFirstHotkey: " Ctrl + Enter " })).toEqual({ editLatest: "alt+up", sendFirst: "ctrl+enter", sendByIndexModifier: "alt+shift" });
    expect(queueIndexFromKeyboardEvent(key({ altKey: true, shiftKey: true, code: "Digit9" }), "alt+shift")).toBe(8);
    expect(queueIndexFromKeyboardEvent(key({ altKey: true, shiftKey: true, ctrlKey: true, code: "Digit1" }), "alt+shift")).toBeNull();
    expect(queueIndexFromKeyboardEvent(key({ altKey: true, shiftKey: true, code: "Digit0" }), "alt+shift")).toBeNull();
  });

  it("shows shortcut chips on the first nine rows only and submits through Alt+Shift+n", () => {
    expect([0, 1, 8, 9].map((index) => queueRowShortcut(index, "Alt+Shift+Enter"))).toEqual(["Alt+Shift+Enter", "Alt+Shift+2", "Alt+Shift+9", null]);
    const messages = Array.from({ length: 10 }, (_, index) => ({ id: `q${index + 1}`, previewText: `message ${index + 1}` })) as never[];
    const onSubmit = vi.fn();
    render(
      <QueueStrip
        texts={getComposerText("en-US")}
        messageQueue={messages}
        remoteMessageQueue={[{ id: "r1", previewText: "from the bridge" }]}
        hotkeys={normalizeQueueHotkeySettings({})}
        canSubmitQueuedMessages
        onCancelQueue={() => undefined}
        onCancelQueuedMessage={() => undefined}
        onEditQueuedMessage={() => undefined}
        onSubmitQueuedMessage={onSubmit}
      />,
    );
    expect(screen.getByText("Total 11")).toBeInTheDocument();
    expect(screen.getByText("Alt+Up edits latest · Alt+Shift+Enter sends/guides first")).toBeInTheDocument();
    expect(document.querySelectorAll(".lu-queue-shortcut")).toHaveLength(9);
    expect(screen.getByText("#11")).toBeInTheDocument();
    fireEvent.click(screen.getAllByTestId("queue-submit")[3] as HTMLElement);
    expect(onSubmit).toHaveBeenCalledWith("q4");
  });
});

describe("installed plug-in from the action menu", () => {
  it("separates it from a preceding word and appends its mention", () => {
    const plugin = { label: "Lint", path: "/plugins/lint" };
    expect(composerDocumentPlainText(appendInstalledPluginMention(createComposerDocumentFromPlainText("fix"), plugin))).toBe("fix @Lint ");
    expect(composerDocumentPlainText(appendInstalledPluginMention(createComposerDocumentFromPlainText("fix "), plugin))).toBe("fix @Lint ");
    expect(composerDocumentPlainText(appendInstalledPluginMention(createEmptyComposerDocument(), plugin))).toBe("@Lint ");
  });
});
