#!/usr/bin/env bash
# Runs npm in web/ after checking that the pinned packages are installed, so
# a missing `npm ci` fails with a clear message instead of a missing-module
# error deep inside a tool.
set -euo pipefail
WEB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -x "$WEB_DIR/node_modules/.bin/vite" ] || [ ! -x "$WEB_DIR/node_modules/.bin/vitest" ]; then
  echo "web/node_modules is missing or incomplete: run scripts/setup (it runs 'npm ci' in web/)." >&2
  exit 1
fi
cd "$WEB_DIR"
exec npm --silent "$@"
