import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../../i18n/i18n_provider";
import { MarkdownView } from "../../markdown/markdown_view";
import { ApprovalDialog } from "../approval_dialog";
import { buildPendingApproval } from "../approvals";
import { getWorkspaceChatPageText } from "../chat_texts";
import { MessageList } from "../message_list";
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
