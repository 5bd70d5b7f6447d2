#!/usr/bin/env python3
"""A stand-in for the `zelm` sidecar, started by the supervisor's tests the way
the desktop starts the real one: no arguments, everything from the
environment (VARROW_HOST, VARROW_PORT, ZAZAVA_ADMIN_TOKEN, ...).

FAKE_ZELM_MODE picks the behaviour:
  healthy          admin routes answer as the sidecar does; shutdown: 202, exit
  health-500       the health route always answers 500
  health-401       the health route always answers 401
  exit             ends at once with status 3, listening on nothing
  ignore-shutdown  healthy, but shutdown answers 202 and the process stays
  shutdown-401     healthy, but shutdown answers 401
  squatter         forks a process that takes the port (as if another program
                   had grabbed it first; its pid goes to FAKE_ZELM_SQUATTER_PID)
                   and then only waits
Further variables:
  FAKE_ZELM_RECORD        file that receives {"argv", "env", "pid"} at start
  FAKE_ZELM_LOG           file that receives one JSON line per request
  FAKE_ZELM_TARGETS_STATUS  status of POST /zazava/admin/targets (200)
  FAKE_ZELM_REQUEST_LOGS  body of GET /zazava/admin/request-logs
  FAKE_ZELM_REQUEST_LOGS_STATUS  its status (200)
"""

import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODE = os.environ.get("FAKE_ZELM_MODE", "healthy")
TOKEN = os.environ.get("ZAZAVA_ADMIN_TOKEN", "")


def record_start():
    path = os.environ.get("FAKE_ZELM_RECORD")
    if path:
        with open(path, "w", encoding="utf-8") as out:
            json.dump({"argv": sys.argv, "env": dict(os.environ), "pid": os.getpid()}, out)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def _send(self, status, body):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        try:
            return json.loads(raw) if raw else None
        except ValueError:
            return {"unparsed": raw.decode("utf-8", "replace")}

    def _log(self, body):
        path = os.environ.get("FAKE_ZELM_LOG")
        if path:
            with threading.Lock():
                with open(path, "a", encoding="utf-8") as out:
                    out.write(json.dumps({"method": self.command, "path": self.path,
                                          "authorization": self.headers.get("Authorization"),
                                          "body": body}) + "\n")

    def _authorized(self):
        if self.headers.get("Authorization") == f"Bearer {TOKEN}":
            return True
        self._send(401, {"error": {"message": "invalid Zazava admin token",
                                   "type": "authentication_error"}})
        return False

    def do_GET(self):
        self._log(None)
        path = self.path.split("?")[0]
        if path == "/zazava/admin/health":
            if MODE == "health-500":
                self._send(500, {"error": {"message": "not ready"}})
            elif MODE == "health-401":
                self._send(401, {"error": {"message": "invalid Zazava admin token"}})
            elif self._authorized():
                self._send(200, {"status": "ok", "targets": 0, "admin_token_configured": True})
        elif path == "/zazava/admin/request-logs":
            if self._authorized():
                status = int(os.environ.get("FAKE_ZELM_REQUEST_LOGS_STATUS", "200"))
                body = json.loads(os.environ.get("FAKE_ZELM_REQUEST_LOGS", '{"items": [], "total": 0}'))
                self._send(status, body)
        else:
            self._send(404, {"error": {"message": "not found"}})

    def do_POST(self):
        body = self._body()
        self._log(body)
        path = self.path.split("?")[0]
        if not self._authorized():
            return
        if path == "/zazava/admin/shutdown":
            if MODE == "shutdown-401":
                self._send(401, {"error": {"message": "invalid Zazava admin token"}})
                return
            self._send(202, {"status": "stopping"})
            if MODE != "ignore-shutdown":
                threading.Thread(target=self.server.shutdown, daemon=True).start()
        elif path == "/zazava/admin/targets":
            status = int(os.environ.get("FAKE_ZELM_TARGETS_STATUS", "200"))
            if status == 200:
                self._send(200, {"status": "ok"})
            else:
                self._send(status, {"error": {"message": "target refused"}})
        elif path == "/zazava/admin/targets/validate":
            request = (body or {}).get("request") or {}
            target = (body or {}).get("target") or {}
            self._send(200, {"status": "ok", "targetId": target.get("targetId"),
                             "model": request.get("model"), "messages": 1,
                             "tools": len(request.get("tools") or []), "stream": False})
        else:
            self._send(404, {"error": {"message": "not found"}})


def main():
    record_start()
    if MODE == "exit":
        sys.exit(3)
    if MODE == "squatter":
        squatter = os.fork()
        if squatter == 0:
            os.setsid()
            serve()
            os._exit(0)
        with open(os.environ["FAKE_ZELM_SQUATTER_PID"], "w", encoding="utf-8") as out:
            out.write(str(squatter))
        while True:
            time.sleep(3600)
    serve()


def serve():
    server = ThreadingHTTPServer((os.environ["VARROW_HOST"], int(os.environ["VARROW_PORT"])), Handler)
    server.daemon_threads = True
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
