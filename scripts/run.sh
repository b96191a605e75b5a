#!/usr/bin/env bash
# Installs what is missing, builds, and runs the product: arap-server on a demo database
# (created on first run under run/) and, once it is built, the host program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
BIN="$BUILD_DIR/bin"

# Port 211 is the server's standard port; below 1024 it needs root.
if [ "$(id -u)" -eq 0 ]; then PORT="${ARAP_PORT:-211}"; else PORT="${ARAP_PORT:-2110}"; fi
mkdir -p run
DB="run/demo.db"

"$BIN/arap-server" --db "$DB" --demo --listen "127.0.0.1:$PORT" &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null; wait "$SERVER_PID" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 1 100); do
  if "$BIN/arap-sql" --server "127.0.0.1:$PORT" -e "select 1" >/dev/null 2>&1; then break; fi
  sleep 0.1
done

if [ -x "$BIN/arap-host" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  "$BIN/arap-host" --server "127.0.0.1:$PORT"
else
  cat <<MSG

arap-server is running on 127.0.0.1:$PORT with the demo database $DB.
There is no display for the host program here ($BIN/arap-host); try the server with the
command-line client, for example:

  $BIN/arap-sql --server 127.0.0.1:$PORT -e "select recpcode, mny, status from pr_ar_ar where pk_corp='0001'"

Press Ctrl+C to stop the server.
MSG
  wait "$SERVER_PID"
fi
