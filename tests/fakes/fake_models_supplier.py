#!/usr/bin/env python3
"""A model supplier's model list: GET {base}/v1/models or {base}/models.

Prints one line `{"port": N}` on stdout once it listens on 127.0.0.1:N and
runs until its stdin closes. The script maps request paths to answers:

  {"routes": {"/v1/models": {"status": 404, "json": {...}},
              "/models": {"status": 200, "body": "text", "content_type": "..."}},
   "default": {"status": 404, "json": {"error": {"message": "not found"}}}}

An answer has a `status`, and either `json` (any JSON value, sent as JSON)
or `body` (text sent as it is), optionally `echo_authorization: true` (the
request's Authorization header is appended to the body, as some suppliers
echo it in their errors), `repeat` (the body repeated that many times) and
`delay_ms` (the answer comes that late).
With `--token`, a request without `Authorization: Bearer TOKEN` gets 401.
`--log` appends one JSON line per request: {"method", "path", "authorization",
"content_type"}.
"""

import argparse
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeModels/1"

    def log_message(self, fmt, *args):
        pass

    def _record(self):
        log = self.server.request_log
        if not log:
            return
        entry = {
            "method": self.command,
            "path": self.path,
            "authorization": self.headers.get("Authorization"),
            "content_type": self.headers.get("Content-Type"),
        }
        with self.server.log_lock, open(log, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    def _answer(self, answer):
        if answer.get("delay_ms"):
            time.sleep(float(answer["delay_ms"]) / 1000.0)
        status = int(answer.get("status", 200))
        if "json" in answer:
            body = json.dumps(answer["json"])
            content_type = answer.get("content_type", "application/json")
        else:
            body = str(answer.get("body", ""))
            content_type = answer.get("content_type", "text/plain")
        body = body * int(answer.get("repeat", 1))
        if answer.get("echo_authorization"):
            body += " authorization=" + str(self.headers.get("Authorization"))
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self._record()
        token = self.server.token
        if token and self.headers.get("Authorization") != f"Bearer {token}":
            self._answer({"status": 401, "json": {"error": {"message": "bad token"}}})
            return
        script = self.server.script
        answer = script.get("routes", {}).get(self.path)
        if answer is None:
            answer = script.get("default", {"status": 404, "json": {"error": {"message": "not found"}}})
        self._answer(answer)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True, help="JSON file with the routes")
    parser.add_argument("--log", help="append every request as one JSON line to this file")
    parser.add_argument("--token", help="require this bearer token on every request")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.script = script
    server.token = args.token
    server.request_log = args.log
    server.log_lock = threading.Lock()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write(json.dumps({"port": server.server_address[1]}) + "\n")
    sys.stdout.flush()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
