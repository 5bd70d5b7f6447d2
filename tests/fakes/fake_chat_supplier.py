#!/usr/bin/env python3
"""A scriptable stand-in for a chat-completions-only model supplier.

`zelm` reaches it as a registered target: every call is one
`POST {base_url}/chat/completions`, answered in the Chat Completions wire
format, as whole JSON or as a Server-Sent Events stream of chunks (the
request's "stream" decides). Each POST takes the next step of the script; see
README.md for the step kinds.

Usage: fake_chat_supplier.py --script FILE [--log FILE] [--token TOKEN]
Prints one line `{"port": N}` on stdout once it listens on 127.0.0.1:N; ends
when its stdin closes.
"""

import argparse
import json
import os
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Script:
    def __init__(self, steps, repeat_last):
        self._steps = list(steps)
        self._repeat_last = repeat_last
        self._next = 0
        self._lock = threading.Lock()

    def take(self):
        with self._lock:
            if self._next < len(self._steps):
                step = self._steps[self._next]
                self._next += 1
                return step
            if self._repeat_last and self._steps:
                return self._steps[-1]
            return None


def usage():
    return {"prompt_tokens": 11, "completion_tokens": 7, "total_tokens": 18}


def tool_calls_of(step, number):
    """The step's tool call as (id, name, arguments text)."""
    call_id = step.get("call_id", f"call_fake_{number}")
    name = step.get("tool", "exec_command")
    arguments = step.get("arguments")
    if arguments is None:
        arguments = {"cmd": step.get("command", "true")}
        if step.get("workdir"):
            arguments["workdir"] = step["workdir"]
    if not isinstance(arguments, str):
        arguments = json.dumps(arguments)
    return call_id, name, arguments


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def _record(self, body):
        if not self.server.request_log:
            return
        with self.server.log_lock:
            with open(self.server.request_log, "a", encoding="utf-8") as log:
                log.write(json.dumps({"path": self.path,
                                      "authorization": self.headers.get("Authorization"),
                                      "peer_port": self.client_address[1],
                                      "body": body}) + "\n")

    def _stream_ended(self, number, how):
        """Notes how a streamed answer ended ("done", "error_chunk" or
        "client_closed") in streams.jsonl beside the request log."""
        if not self.server.request_log:
            return
        path = os.path.join(os.path.dirname(self.server.request_log), "streams.jsonl")
        with self.server.log_lock:
            with open(path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"number": number, "end": how}) + "\n")

    def _client_closed(self):
        """Whether the client has closed its end (it sends nothing more)."""
        readable, _, _ = select.select([self.connection], [], [], 0.2)
        if not readable:
            return False
        try:
            return not self.connection.recv(1, socket.MSG_PEEK)
        except OSError:
            return True

    def _hold_until_client_closes(self, number):
        """Keeps the connection open and silent until the client goes."""
        while not self._client_closed():
            pass
        self.close_connection = True
        self._stream_ended(number, "client_closed")

    def _send(self, status, body, content_type="application/json"):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        try:
            body = json.loads(raw or b"{}")
        except ValueError:
            body = {"unparsed": raw.decode("utf-8", "replace")}
        self._record(body)
        token = self.server.token
        if token and self.headers.get("Authorization") != f"Bearer {token}":
            self._send(401, json.dumps({"error": {"message": "bad token", "type": "invalid_request_error"}}))
            return
        if not self.path.rstrip("/").endswith("/chat/completions"):
            self._send(404, json.dumps({"error": {"message": "not found"}}))
            return
        step = self.server.script.take()
        if step is None:
            self._send(500, json.dumps({"error": {"message": "fake script exhausted"}}))
            return
        kind = step.get("kind", "text")
        if step.get("headers_delay_ms"):
            time.sleep(float(step["headers_delay_ms"]) / 1000.0)
        if kind == "http_error":
            if step.get("bytes"):
                # Code points 0-255 go out as those bytes (not UTF-8).
                self._send(step.get("status", 500), step["bytes"].encode("latin-1"), "text/plain")
            elif step.get("html"):
                self._send(step.get("status", 502), step["html"], "text/html")
            else:
                self._send(step.get("status", 400), json.dumps(
                    {"error": {"message": step.get("message", "fake error"), "type": "invalid_request_error"}}))
            return
        if kind == "not_json":
            self._send(200, step.get("body", "<html>not json</html>"), "text/html")
            return
        number = self.server.next_number()
        if kind == "silent":
            # Never answers; notes when the client gives up the call.
            self._hold_until_client_closes(number)
            return
        if body.get("stream"):
            self._stream(step, kind, number)
        else:
            self._whole(step, kind, number, body.get("model", "fake-model"))

    def _whole(self, step, kind, number, model):
        message = {"role": "assistant", "content": None}
        finish = step.get("finish_reason", "stop")
        if kind in ("text", "deltas"):
            message["content"] = step.get("text") or "".join(step.get("deltas", []))
        elif kind == "tool_call":
            call_id, name, arguments = tool_calls_of(step, number)
            message["tool_calls"] = [{"id": call_id, "type": "function",
                                      "function": {"name": name, "arguments": arguments}}]
            finish = "tool_calls"
        if step.get("reasoning"):
            message["reasoning_content"] = step["reasoning"]
        self._send(200, json.dumps({"id": f"chatcmpl-fake-{number}", "object": "chat.completion",
                                    "created": 1700000000, "model": model,
                                    "choices": [{"index": 0, "message": message, "finish_reason": finish}],
                                    "usage": usage()}))

    def _stream(self, step, kind, number):
        # Chunked and kept alive, as suppliers answer: the connection can
        # serve the next call once the body has ended.
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        delay = float(step.get("delay_ms", 0)) / 1000.0
        base = {"id": f"chatcmpl-fake-{number}", "object": "chat.completion.chunk",
                "created": 1700000000, "model": "fake-model"}

        def raw(text):
            data = text.encode() if isinstance(text, str) else text
            if data:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                self.wfile.flush()
            if delay:
                time.sleep(delay)

        def end_body():
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

        def chunk(delta, finish=None, **extra):
            payload = dict(base, choices=[{"index": 0, "delta": delta, "finish_reason": finish}], **extra)
            raw(f"data: {json.dumps(payload)}\n\n")

        try:
            for text in step.get("raw_before", []):
                raw(text)
            chunk({"role": "assistant", "content": ""})
            if step.get("reasoning"):
                for piece in step["reasoning"] if isinstance(step["reasoning"], list) else [step["reasoning"]]:
                    chunk({"reasoning_content": piece})
            if kind in ("text", "deltas", "stall"):
                pieces = step.get("deltas") or [step.get("text", "")]
                for piece in pieces:
                    chunk({"content": piece})
                if kind == "stall":
                    self._hold_until_client_closes(number)
                    return
                chunk({}, step.get("finish_reason", "stop"))
            elif kind == "tool_call":
                call_id, name, arguments = tool_calls_of(step, number)
                split = step.get("split", 3)
                size = max(1, len(arguments) // split)
                pieces = [arguments[i:i + size] for i in range(0, len(arguments), size)]
                chunk({"tool_calls": [{"index": 0, "id": call_id, "type": "function",
                                       "function": {"name": name, "arguments": pieces[0]}}]})
                for piece in pieces[1:]:
                    chunk({"tool_calls": [{"index": 0, "function": {"arguments": piece}}]})
                chunk({}, "tool_calls")
            elif kind == "error_chunk":
                raw(f"data: {json.dumps({'error': {'message': step.get('message', 'fake stream error')}})}\n\n")
                end_body()
                self._stream_ended(number, "error_chunk")
                return
            chunk_usage = dict(base, choices=[], usage=usage())
            raw(f"data: {json.dumps(chunk_usage)}\n\n")
            raw("data: [DONE]\n\n")
            end_body()
            self._stream_ended(number, "done")
        except OSError:
            self.close_connection = True
            self._stream_ended(number, "client_closed")


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, script, request_log, token):
        super().__init__(("127.0.0.1", 0), Handler)
        self.script = script
        self.request_log = request_log
        self.token = token
        self.log_lock = threading.Lock()
        self._counter = 0
        self._counter_lock = threading.Lock()

    def next_number(self):
        with self._counter_lock:
            self._counter += 1
            return self._counter


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--log")
    parser.add_argument("--token")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    if isinstance(script, list):
        script = {"steps": script}
    server = Server(Script(script.get("steps", []), script.get("repeat_last", False)), args.log, args.token)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"port": server.server_address[1]}), flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
