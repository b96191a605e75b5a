#!/usr/bin/env bash
# Builds and runs every benchmark: the server figures (bench_server), the window figures
# (bench_windows, offscreen, against an arap-server process of their own), the aging
# (bench_aging) and the two backends side by side (bench_backends, with PostgreSQL in a throwaway
# cluster under pg_virtualenv when postgresql-common is installed). Each program ends with
# its wall-clock ratios against the reference measured in the same run. Extra arguments go to both
# programs (e.g. --benchmark_filter=Keyed). The databases live under TMPDIR (default /tmp): their
# commits wait for the disk as a user's would.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$BUILD_DIR" --target bench_server bench_windows bench_aging bench_backends arap-server -- -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# A higher priority when allowed: the machine is usually shared.
run() { if nice -n -5 true 2>/dev/null; then nice -n -5 "$@"; else "$@"; fi; }
echo "== $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
run "$BUILD_DIR/bin/bench_server" "$@"
run "$BUILD_DIR/bin/bench_windows" "$@"
run "$BUILD_DIR/bin/bench_aging" "$@"
if ! command -v pg_virtualenv >/dev/null 2>&1; then
  echo "bench_backends: PostgreSQL skipped: pg_virtualenv (postgresql-common) is not installed"
  run "$BUILD_DIR/bin/bench_backends" "$@"
elif ! run pg_virtualenv -- env ARAP_TEST_PG="dbname=postgres" "$BUILD_DIR/bin/bench_backends" "$@"; then
  if pg_virtualenv -- true >/dev/null 2>&1; then exit 1; fi
  echo "bench_backends: PostgreSQL skipped: a throwaway PostgreSQL cluster could not be started (pg_virtualenv)"
  run "$BUILD_DIR/bin/bench_backends" "$@"
fi
