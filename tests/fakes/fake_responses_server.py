#!/usr/bin/env python3
"""A scriptable stand-in for a model supplier's Responses API.

The agent (`codex`) reaches it as a custom model provider with
`wire_api = "responses"`: every turn step is one `POST {base_url}/responses`
answered with a Server-Sent Events stream in the Responses wire format.
Each POST takes the next step of the script; see README.md for the format.

Usage: fake_responses_server.py --script FILE [--log FILE] [--token TOKEN]
Prints one line `{"port": N}` on stdout once it listens on 127.0.0.1:N
(port 0 is always asked for, so tests can run side by side).
"""

import argparse
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Script:
    """The steps of one test, taken in order; the last step repeats when
    `repeat_last` is set, otherwise further requests get an HTTP 500."""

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


def sse(event_type, payload):
    payload = dict(payload)
    payload["type"] = event_type
    return f"event: {event_type}\ndata: {json.dumps(payload)}\n\n".encode()


def message_item(item_id, text):
    return {
        "type": "message",
        "id": item_id,
        "role": "assistant",
        "status": "completed",
        "content": [{"type": "output_text", "text": text, "annotations": []}],
    }


def usage():
    return {
        "input_tokens": 10,
        "input_tokens_details": {"cached_tokens": 0},
        "output_tokens": 5,
        "output_tokens_details": {"reasoning_tokens": 0},
        "total_tokens": 15,
    }


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeResponses/1"

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    def _record(self, body):
        log = self.server.request_log
        if not log:
            return
        entry = {
            "path": self.path,
            "authorization": self.headers.get("Authorization"),
            "body": body,
        }
        with self.server.log_lock, open(log, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    def _send_json(self, status, payload):
        data = json.dumps(payload).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path.rstrip("/").endswith("/models"):
            if self.server.models is not None:
                self._record({"method": "GET"})
            models = self.server.models or [{"id": "fake-model", "object": "model"}]
            self._send_json(200, {"object": "list", "data": models})
            return
        self._send_json(404, {"error": {"message": "not found"}})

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
            self._send_json(401, {"error": {"message": "bad token", "type": "invalid_request_error"}})
            return
        if not self.path.rstrip("/").endswith("/responses"):
            self._send_json(404, {"error": {"message": "not found"}})
            return

        step = self.server.script.take()
        if step is None:
            self._send_json(500, {"error": {"message": "fake script exhausted", "type": "server_error"}})
            return
        kind = step.get("kind", "text")
        if kind == "http_error":
            self._send_json(step.get("status", 400), {
                "error": {"message": step.get("message", "fake error"),
                          "type": step.get("type", "invalid_request_error")}})
            return
        self._stream(step, kind)

    def _stream(self, step, kind):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        number = self.server.next_response_number()
        response_id = f"resp_fake_{number}"
        delay = float(step.get("delay_ms", 0)) / 1000.0

        def emit(event_type, payload):
            self.wfile.write(sse(event_type, payload))
            self.wfile.flush()
            if delay:
                time.sleep(delay)

        emit("response.created", {"response": {"id": response_id, "status": "in_progress", "output": []}})
        if kind == "failed":
            emit("response.failed", {"response": {
                "id": response_id, "status": "failed",
                "error": {"code": step.get("code", "server_error"),
                          "message": step.get("message", "fake failure")}}})
            return
        if kind == "hang":
            # Keeps the stream open until the client goes away; for tests
            # that interrupt a turn or kill the agent in the middle of one.
            try:
                while True:
                    time.sleep(0.2)
                    self.wfile.write(b": keep-alive\n\n")
                    self.wfile.flush()
            except OSError:
                return

        output = []
        if kind in ("text", "deltas"):
            text = step.get("text", "")
            chunks = step.get("deltas") or ([text] if text else [])
            text = "".join(chunks)
            item_id = f"msg_fake_{number}"
            emit("response.output_item.added", {"output_index": 0, "item": {
                "type": "message", "id": item_id, "role": "assistant", "status": "in_progress", "content": []}})
            emit("response.content_part.added", {"item_id": item_id, "output_index": 0, "content_index": 0,
                                                  "part": {"type": "output_text", "text": "", "annotations": []}})
            for chunk in chunks:
                emit("response.output_text.delta", {"item_id": item_id, "output_index": 0,
                                                     "content_index": 0, "delta": chunk})
            emit("response.output_text.done", {"item_id": item_id, "output_index": 0,
                                                "content_index": 0, "text": text})
            item = message_item(item_id, text)
            emit("response.output_item.done", {"output_index": 0, "item": item})
            output.append(item)
            if not self._hold(step.get("hold_until")):
                return
        elif kind == "shell":
            call_id = step.get("call_id", f"call_fake_{number}")
            name = step.get("tool", "exec_command")
            arguments = step.get("arguments")
            if arguments is None:
                arguments = {"cmd": step.get("command", "true")}
                if step.get("workdir"):
                    arguments["workdir"] = step["workdir"]
                if step.get("sandbox_permissions"):
                    arguments["sandbox_permissions"] = step["sandbox_permissions"]
                if step.get("justification"):
                    arguments["justification"] = step["justification"]
            item = {"type": "function_call", "id": f"fc_fake_{number}", "call_id": call_id,
                    "name": name, "arguments": json.dumps(arguments), "status": "completed"}
            emit("response.output_item.added", {"output_index": 0, "item": dict(item, arguments="")})
            emit("response.function_call_arguments.delta", {"item_id": item["id"], "output_index": 0,
                                                             "delta": item["arguments"]})
            emit("response.output_item.done", {"output_index": 0, "item": item})
            output.append(item)
        else:
            emit("response.failed", {"response": {"id": response_id, "status": "failed", "error": {
                "code": "server_error", "message": f"unknown fake step kind {kind}"}}})
            return

        emit("response.completed", {"response": {"id": response_id, "status": "completed",
                                                 "output": output, "usage": usage()}})

    def _hold(self, release_file):
        """Keeps the stream open after the message until `release_file`
        exists, so that a test decides when the step ends; false when the
        client went away meanwhile."""
        if not release_file:
            return True
        try:
            while not os.path.exists(release_file):
                time.sleep(0.1)
                self.wfile.write(b": keep-alive\n\n")
                self.wfile.flush()
        except OSError:
            return False
        return True


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, script, request_log, token, models=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.script = script
        self.models = models
        self.request_log = request_log
        self.token = token
        self.log_lock = threading.Lock()
        self._counter = 0
        self._counter_lock = threading.Lock()

    def next_response_number(self):
        with self._counter_lock:
            self._counter += 1
            return self._counter


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True, help="JSON file with the steps")
    parser.add_argument("--log", help="append every request as one JSON line to this file")
    parser.add_argument("--token", help="require this bearer token on every POST")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        spec = json.load(f)
    if isinstance(spec, list):
        spec = {"steps": spec}
    script = Script(spec.get("steps", []), bool(spec.get("repeat_last", False)))
    server = Server(script, args.log, args.token, spec.get("models"))
    sys.stdout.write(json.dumps({"port": server.server_address[1]}) + "\n")
    sys.stdout.flush()
    # Ends with its parent: a closed stdin means the test is gone.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
