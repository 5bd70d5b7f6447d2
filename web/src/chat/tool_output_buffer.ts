// Command and file-change output arriving in small pieces: gathered per item
// and handed over at most once per interval, so that a chatty command does
// not redraw the transcript for every line.
import { keepTail, type ChatMessage } from "./transcript";

const TOOL_OUTPUT_FLUSH_MS = 50;

export type ToolOutputBuffers = ReadonlyMap<string, { toolType: string; text: string }>;

export class ToolOutputBuffer {
  private buffers = new Map<string, { toolType: string; text: string }>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deliver: (buffers: ToolOutputBuffers) => void) {}

  queue(itemId: string, toolType: string, delta: string): void {
    const buffer = this.buffers.get(itemId) ?? { toolType, text: "" };
    buffer.text = keepTail(buffer.text + delta);
    this.buffers.set(itemId, buffer);
    if (this.timer === null) this.timer = setTimeout(() => this.flush(), TOOL_OUTPUT_FLUSH_MS);
  }

  /** Forgets an item's pending output (its completed item carries all of it). */
  drop(itemId: string): void {
    this.buffers.delete(itemId);
  }

  /** Hands over what is pending now. */
  flush(): void {
    this.stopTimer();
    if (this.buffers.size === 0) return;
    const buffers = this.buffers;
    this.buffers = new Map();
    this.deliver(buffers);
  }

  /** Drops what is pending without handing it over. */
  clear(): void {
    this.stopTimer();
    this.buffers.clear();
  }

  private stopTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The messages with the gathered output appended to their tool items (its tail, as a live item keeps). */
export function appendToolOutput(messages: ChatMessage[], buffers: ToolOutputBuffers): ChatMessage[] {
  return messages.map((message) => {
    const buffer = buffers.get(message.id);
    return buffer ? { ...message, variant: "tool" as const, toolType: message.toolType ?? buffer.toolType, content: keepTail(message.content + buffer.text) } : message;
  });
}
