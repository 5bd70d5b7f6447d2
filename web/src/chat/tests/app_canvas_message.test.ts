import { describe, expect, it } from "vitest";
import { appCanvasPreparedMessage } from "../app_canvas_message";

describe("app canvas messages", () => {
  it("turns text and base64 image blocks into input items", () => {
    const prepared = appCanvasPreparedMessage(
      [
        { type: "text", text: "first" },
        { type: "image", data: "AAAA", mimeType: "image/svg+xml" },
        { type: "text", text: "" },
        { type: "image", data: "BBBB", mimeType: "text/html" },
        { type: "image", data: "", mimeType: "image/png" },
        { type: "text", text: "second" },
        "not a block",
      ],
      "Image from app canvas",
    );
    expect(prepared?.text).toBe("first\n\nsecond");
    expect(prepared?.previewText).toBe("first\n\nsecond");
    expect(prepared?.inputItems).toEqual([
      { type: "text", text: "first", text_elements: [] },
      { type: "text", text: "second", text_elements: [] },
      { type: "image", url: "data:image/svg+xml;base64,AAAA" },
    ]);
    expect(prepared?.previewAttachments).toEqual([{ kind: "image", url: "data:image/svg+xml;base64,AAAA", path: null }]);
  });

  it("names an image-only message by its preview text, and has nothing for unusable blocks", () => {
    expect(appCanvasPreparedMessage([{ type: "image", data: "AAAA", mimeType: "image/png" }], "Image from app canvas")?.previewText).toBe("Image from app canvas");
    expect(appCanvasPreparedMessage([{ type: "text", text: "" }, { type: "audio", data: "x" }], "x")).toBeNull();
  });
});
