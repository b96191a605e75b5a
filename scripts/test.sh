#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then the server side again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded libFuzzer run of the request
# decoder and the translator (SANITIZE=0 skips both; FUZZ_SECONDS sets each fuzzer's time).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600

# The PostgreSQL leg: the server-level suites and a few window tests again, with every test
# server on a fresh PostgreSQL database of a throwaway cluster (see docs/postgresql.md).
if [ "${POSTGRES:-1}" != "0" ]; then
  if command -v pg_virtualenv >/dev/null 2>&1; then
    if ! pg_virtualenv -- env ARAP_TEST_PG="dbname=postgres" \
        ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 -L postgres; then
      if pg_virtualenv -- true >/dev/null 2>&1; then exit 1; fi
      echo "PostgreSQL leg skipped: a throwaway PostgreSQL cluster could not be started (pg_virtualenv)"
    fi
  else
    echo "PostgreSQL leg skipped: pg_virtualenv (postgresql-common) is not installed"
  fi
fi

if [ "${SANITIZE:-1}" = "0" ]; then
  exit 0
fi

# A second build directory: clang, sanitizers, only what the server needs, and the fuzzers.
SAN_DIR="${SAN_BUILD_DIR:-build-san}"
start=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DARAP_SANITIZE=ON -DARAP_SERVER_ONLY=ON -DARAP_FUZZ=ON >/dev/null
cmake --build "$SAN_DIR" -- -j"$(nproc)"
built=$(date +%s)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$SAN_DIR" --output-on-failure -j"$(nproc)" --timeout 900
tested=$(date +%s)

# Each fuzzer starts from the seeds in tests/fuzz/seeds and keeps what it finds in a scratch
# corpus; a crash leaves its input in $SAN_DIR/fuzz-artifacts and fails the run.
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
mkdir -p "$SAN_DIR/fuzz-artifacts"
for target in request translator; do
  corpus="$SAN_DIR/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz_$target: ${FUZZ_SECONDS}s"
  "$SAN_DIR/bin/fuzz_$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$SAN_DIR/fuzz-artifacts/$target-" "$corpus" "tests/fuzz/seeds/$target" 2>&1 | tail -n 15
done
echo "sanitizer leg: build $((built - start))s, tests $((tested - built))s, fuzzing $(( $(date +%s) - tested ))s"
