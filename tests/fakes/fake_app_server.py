#!/usr/bin/env python3
"""A stand-in for `codex app-server` that misbehaves on purpose.

The desktop launches it exactly like the real agent (`PROGRAM [-c k=v ...]
app-server`, or `PROGRAM --version` for the version probe), so the mode comes
from the environment variable FAKE_APP_SERVER_MODE:

  silent        reads its input, answers nothing, exits when stdin ends
  silent-hold   answers nothing and ignores the end of stdin (until killed)
  echo          answers `initialize` and every request with
                {"id": ID, "result": {"method": METHOD, "params": PARAMS}}
  flood         like echo, and after `initialized` writes FAKE_APP_SERVER_COUNT
                (default 100000) notifications `bench/tick` as fast as it can
  exit-after-initialize  answers `initialize`, then exits with status 3
  initialize-only  answers `initialize`, then nothing more
  replay        like echo, and after `initialized` (and FAKE_APP_SERVER_DELAY_MS)
                writes the lines of the file FAKE_APP_SERVER_LINES verbatim
  noisy         like echo, and after `initialized` writes a line that is no
                JSON, a blank line and one line on stderr
  turns         like echo, but answers `turn/start` (params threadId) with a
                turn id "turn-N" and then plays the turn: `turn/started`, one
                `item/agentMessage/delta`, `thread/tokenUsage/updated` (1000
                input, 100 output tokens a turn) and `turn/completed`

`--version` prints FAKE_APP_SERVER_VERSION (default "codex-cli 0.169.0").
"""

import json
import os
import sys
import time


def write(message):
    sys.stdout.write(json.dumps(message, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def flood(count):
    line = '{"method":"bench/tick","params":{"threadId":"t1","n":%d}}\n'
    out = sys.stdout
    batch = []
    for n in range(count):
        batch.append(line % n)
        if len(batch) == 512:
            out.write("".join(batch))
            batch.clear()
    out.write("".join(batch))
    out.flush()


TURNS = [0]


def play_turn(request):
    TURNS[0] += 1
    thread_id = (request.get("params") or {}).get("threadId", "thread-1")
    turn_id = "turn-%d" % TURNS[0]
    write({"id": request["id"], "result": {"turn": {"id": turn_id, "status": "inProgress"}}})
    ids = {"threadId": thread_id, "turnId": turn_id}
    write({"method": "turn/started", "params": {"threadId": thread_id, "turn": {"id": turn_id}}})
    write({"method": "item/agentMessage/delta", "params": dict(ids, delta="hello")})
    usage = {"totalTokens": 1100, "inputTokens": 1000, "outputTokens": 100}
    total = {key: value * TURNS[0] for key, value in usage.items()}
    write({"method": "thread/tokenUsage/updated",
           "params": dict(ids, tokenUsage={"total": total, "last": usage})})
    write({"method": "turn/completed",
           "params": {"threadId": thread_id, "turn": {"id": turn_id, "status": "completed"}}})


def answer_thread_list(request):
    params = request.get("params") or {}
    log = os.environ.get("FAKE_APP_SERVER_REQUESTS")
    if log:
        with open(log, "a") as out:
            out.write(json.dumps(params) + "\n")
    with open(os.environ["FAKE_APP_SERVER_PAGES"]) as pages_file:
        pages = json.load(pages_file)
    page = pages.get(params.get("cursor") or "")
    if page is None:
        page = {"error": {"code": -32600, "message": "unknown cursor"}}
    write(dict(page, id=request["id"]))


def main():
    if "--version" in sys.argv[1:]:
        print(os.environ.get("FAKE_APP_SERVER_VERSION", "codex-cli 0.169.0"))
        return 0
    mode = os.environ.get("FAKE_APP_SERVER_MODE", "silent")
    for raw in sys.stdin:
        try:
            message = json.loads(raw)
        except ValueError:
            continue
        if mode in ("silent", "silent-hold"):
            continue
        if mode == "initialize-only" and message.get("method") != "initialize":
            continue
        method = message.get("method")
        if mode == "turns" and method == "turn/start" and "id" in message:
            play_turn(message)
            continue
        if mode == "thread-pages" and method == "thread/list" and "id" in message:
            answer_thread_list(message)
            continue
        if "id" in message and method is not None:
            write({"id": message["id"], "result": {"method": method, "params": message.get("params")}})
            if method == "initialize" and mode == "exit-after-initialize":
                return 3
        elif method == "initialized" and mode == "flood":
            flood(int(os.environ.get("FAKE_APP_SERVER_COUNT", "100000")))
        elif method == "initialized" and mode == "replay":
            time.sleep(float(os.environ.get("FAKE_APP_SERVER_DELAY_MS", "0")) / 1000.0)
            with open(os.environ["FAKE_APP_SERVER_LINES"], "rb") as lines:
                sys.stdout.flush()
                sys.stdout.buffer.write(lines.read())
                sys.stdout.buffer.flush()
        elif method == "initialized" and mode == "noisy":
            sys.stdout.write("this is not json\n   \n")
            sys.stdout.flush()
            sys.stderr.write("  warning: something on stderr \n")
            sys.stderr.flush()
    if mode == "silent-hold":
        while True:
            time.sleep(60)
    return 0


if __name__ == "__main__":
    sys.exit(main())
