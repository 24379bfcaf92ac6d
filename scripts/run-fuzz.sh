#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a short, bounded time.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
shopt -s nullglob
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  corpus=$(mktemp -d)
  echo "== $(basename "$f") for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus"
  rm -rf "$corpus"
done
