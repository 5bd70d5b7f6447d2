import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../../i18n/i18n_provider";
import { MarkdownView } from "../../markdown/markdown_view";
import { ApprovalDialog } from "../approval_dialog";
import { buildPendingApproval } from "../approvals";
import { getWorkspaceChatPageText } from "../chat_texts";
import { MessageList } from "../message_list";
import { GoalEditDialog } from "../goal_edit_dialog";
import { getGoalText } from "../thread_goals";
import type { ChatMessage } from "../transcript";

const texts = getWorkspaceChatPageText("en-US");
const wrap = (node: ReactNode) => (
  <I18nProvider locale="en-US" languageSetting="en-US">
    {node}
  </I18nProvider>
);

describe("approval dialog", () => {
  it("shows the oldest request with the count, and keeps it after a failed answer", async () => {
    const approvals = [
      buildPendingApproval({ id: 1, method: "item/commandExecution/requestApproval", params: { cwd: "/w" } }, texts),
      buildPendingApproval({ id: 2, method: "item/fileChange/requestApproval", params: {} }, texts),
    ].filter((approval) => approval !== null);
    const onRespond = vi.fn().mockRejectedValueOnce(new Error("bridge closed")).mockResolvedValue(undefined);
    render(wrap(<ApprovalDialog approvals={approvals} texts={texts} onRespond={onRespond} />));
    expect(screen.getByText("Command approval")).toBeInTheDocument();
    expect(screen.getByText("cwd: /w")).toBeInTheDocument();
    expect(screen.getByText("No command details provided")).toBeInTheDocument();
    expect(screen.getByText("2 pending requests")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Allow" }));
    await screen.findByText("bridge closed");
    expect(onRespond).toHaveBeenCalledWith(approvals[0], "accept");
    expect(screen.getByText("Command approval")).toBeInTheDocument();
  });
});

describe("message list", () => {
  const tool = (id: string): ChatMessage => ({ id, role: "system", variant: "tool", toolType: "commandExecution", title: `Command: ${id}`, content: "", timestamp: 1, status: "completed" });

  it("groups consecutive tool calls and shows the thinking line while processing", () => {
    const messages: ChatMessage[] = [
      { id: "u", role: "user", content: "go", timestamp: 1, status: "done" },
      tool("a"),
      tool("b"),
      tool("c"),
      { id: "s", role: "system", content: "note", timestamp: 1, status: "done" },
      tool("d"),
    ];
    render(
      wrap(
        <MessageList
          messages={messages}
          texts={texts}
          isProcessing
          liveReasoningHeader="working..."
          processingElapsedLabel="00:05"
          hasOlder={false}
          loadingOlder={false}
          historyError={null}
          onLoadOlder={() => undefined}
          rollbackActionMessageId={null}
        />,
      ),
    );
    expect(screen.getByText("3 tool calls")).toBeInTheDocument();
    expect(screen.getAllByTestId("tool-group")).toHaveLength(1);
    expect(screen.getAllByTestId("tool-row")).toHaveLength(4);
    expect(screen.getByTestId("thinking-indicator")).toHaveTextContent("Thinking00:05");
  });
});

describe("message parts", () => {
  const list = (messages: ChatMessage[]) =>
    render(
      wrap(
        <MessageList messages={messages} texts={texts} isProcessing={false} liveReasoningHeader={null} processingElapsedLabel={null} hasOlder={false} loadingOlder={false} historyError={null} onLoadOlder={() => undefined} rollbackActionMessageId={null} />,
      ),
    );

  it("draws tokens that cover their placeholder, and opens a pasted text's preview", async () => {
    const content = "see @Pasted Content 5 chars and @lint";
    list([
      {
        id: "u",
        role: "user",
        content,
        timestamp: 1,
        status: "done",
        inlineTokens: [
          { id: "p", kind: "pastedText", placeholder: "@Pasted Content 5 chars", start: 4, end: 27, text: "hello" },
          { id: "m", kind: "mention", placeholder: "@lint", start: 32, end: 37, label: "lint", path: "/p/lint", mentionKind: "plugin" },
          // Offsets that do not cover the placeholder: plain text.
          { id: "x", kind: "image", placeholder: "[Image #1]", start: 0, end: 3, url: "data:image/png;base64,AA", path: null },
        ],
        source: { kind: "wechat", senderId: "chat-9" },
      },
    ]);
    expect(screen.queryByText("[Image #1]")).toBeNull();
    expect(screen.getByText("@lint").closest("[data-kind]")).toHaveAttribute("data-kind", "mention");
    expect(screen.getByTitle("[WeChat message | chat_id: chat-9]")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "@Pasted Content 5 chars" }));
    const preview = await screen.findByTestId("pasted-text-preview");
    expect(preview).toHaveTextContent("Pasted Content");
    expect(preview).toHaveTextContent("hello");
  });

  it("shows the last 200 lines of command output and names a generated image without a saved file by its id", () => {
    const output = Array.from({ length: 1_000 }, (_, index) => `line ${index + 1}`).join("\n");
    list([
      { id: "c", role: "system", variant: "tool", toolType: "commandExecution", title: "Command: yes", content: output, timestamp: 1, status: "completed" },
      {
        id: "ig:1/2",
        role: "assistant",
        variant: "generatedImage",
        content: "a cat",
        timestamp: 2,
        status: "completed",
        generatedImage: { revisedPrompt: "a cat", savedPath: null, imageUrl: "data:image/png;base64,AA", rawData: "AA", mimeType: "image/png" },
      },
    ]);
    fireEvent.click(screen.getByText("yes"));
    const shown = screen.getByTestId("command-output").textContent ?? "";
    expect(shown.split("\n")).toHaveLength(200);
    expect(shown.startsWith("line 801\n")).toBe(true);
    const card = screen.getByTestId("generated-image");
    expect(card).toHaveTextContent("ig_1_2.png");
    // Open and reveal need a saved file.
    expect(screen.getByRole("button", { name: "Open" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Preview" })).toBeEnabled();
  });
});

describe("goal edit dialog", () => {
  it("saves the new objective and keeps the dialog open with the error when saving fails", async () => {
    const onSave = vi.fn().mockRejectedValueOnce(new Error("There is no active thread to edit the goal.")).mockResolvedValue(undefined);
    const onOpenChange = vi.fn();
    render(wrap(<GoalEditDialog open initial="ship it" texts={getGoalText("en-US")} busy={false} onOpenChange={onOpenChange} onSave={onSave} />));
    expect(screen.getByText("Edit Goal")).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText("Example: bring this module to release quality"), { target: { value: "ship it well" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Goal" }));
    await screen.findByText("There is no active thread to edit the goal.");
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Save Goal" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(onSave).toHaveBeenLastCalledWith("ship it well");
  });
});

describe("markdown view", () => {
  it("never renders raw HTML and blanks script links", () => {
    const { container } = render(wrap(<MarkdownView content={'<img src=x onerror="alert(1)"><script>x()</script>\n\n[click](javascript:alert(1)) and [ok](https://example.com)'} />));
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("script")).toBeNull();
    const links = [...container.querySelectorAll("a")];
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["", "https://example.com"]);
  });

  it("highlights a finished code block and leaves a streaming one plain", async () => {
    const content = "```python\nprint('x')\n```";
    const { container, rerender } = render(wrap(<MarkdownView content={content} streaming />));
    expect(container.querySelector(".token")).toBeNull();
    rerender(wrap(<MarkdownView content={content} />));
    await waitFor(() => expect(container.querySelector(".token.string")).not.toBeNull());
  });
});
