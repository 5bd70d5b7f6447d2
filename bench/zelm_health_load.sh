#!/usr/bin/env bash
# Requests per second and p99 latency on loopback of GET /health and of an
# administrative read (GET /zazava/admin/health with the token): the zelm
# sidecar (router, request layers, token check) beside a bare Beast server
# answering the same bytes. Prints both and the ratios, which are the
# router's and layers' cost.
#
#   bench/zelm_health_load.sh [build-dir]   (default: build-release, else build)
# Settings: DURATION (10s), THREADS (4), CONNECTIONS (64).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-}"
if [ -z "$BUILD" ]; then
  if [ -x "$ROOT/build-release/zelm/zelm" ]; then BUILD="$ROOT/build-release"; else BUILD="$ROOT/build"; fi
fi
DURATION="${DURATION:-10s}"
THREADS="${THREADS:-4}"
CONNECTIONS="${CONNECTIONS:-64}"
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/setup" >&2; exit 1; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_up() { for _ in $(seq 100); do curl -sf "http://127.0.0.1:$1/health" >/dev/null && return 0; sleep 0.05; done; return 1; }

WORK="$(mktemp -d)"
PIDS=()
cleanup() { for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

ZELM_PORT="$(free_port)"
env -i PATH="$PATH" HOME="$WORK" ZAZAVA_ADMIN_TOKEN="bench-token" VARROW_HOST=127.0.0.1 \
  VARROW_PORT="$ZELM_PORT" ZAZAVA_ZELM_PARENT_PID="$$" ZAZAVA_ZELM_STATE_DIR="$WORK" \
  "$BUILD/zelm/zelm" >"$WORK/zelm.log" 2>&1 &
PIDS+=($!)
BARE_PORT="$(free_port)"
"$BUILD/bench/bare_beast_server" "$BARE_PORT" &
PIDS+=($!)
wait_up "$ZELM_PORT" && wait_up "$BARE_PORT"

# wrk's latency report: "99%  1.23ms"; requests: "Requests/sec: 12345.67".
measure() {
  local out
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency \
    -H "Authorization: Bearer bench-token" "http://127.0.0.1:$1$2")"
  local rps p99
  rps="$(awk '/Requests\/sec/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  echo "$rps $p99"
}

printf '%-34s %14s %10s\n' "server" "requests/s" "p99"
for path in /health /zazava/admin/health; do
  read -r ZELM_RPS ZELM_P99 <<<"$(measure "$ZELM_PORT" "$path")"
  read -r BARE_RPS BARE_P99 <<<"$(measure "$BARE_PORT" "$path")"
  printf '%-34s %14s %10s\n' "zelm GET $path" "$ZELM_RPS" "$ZELM_P99"
  printf '%-34s %14s %10s\n' "bare Beast, same bytes" "$BARE_RPS" "$BARE_P99"
  awk -v p="$path" -v z="$ZELM_RPS" -v b="$BARE_RPS" \
    'BEGIN { printf "%s: zelm / bare throughput ratio: %.2f\n", p, z / b }'
done
