#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a short, bounded time.
# A target with a seed folder fuzz/corpus/<target>/ starts from those seeds;
# they are copied to a scratch folder first, so that what a run adds to its
# corpus never lands in the repository.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
seeds=$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)
corpus=
trap 'if [ -n "$corpus" ]; then rm -rf "$corpus"; fi' EXIT

# Seeds that only the build can make. A whole segmentation dictionary is at
# least its 256 KB class table, too large to keep with the others: the
# build's own tool makes one from the tests' two-word Korean list.
build_seeds() {
  local name=$1 into=$2
  case "$name" in
    fuzz_seg_dictionary)
      local tool="$build/src/lexorine/build_seg_dictionary"
      if [ -x "$tool" ]; then
        # UTF-16, low byte first: the mark, then U+AC00 and U+B098, one a line.
        printf '\xff\xfe\x00\xac\x0a\x00\x98\xb0\x0a\x00' >"$into/.words_kr"
        "$tool" kr "$into/.words_kr" "$into/dict_kr" >/dev/null 2>&1 || rm -f "$into/dict_kr"
        rm -f "$into/.words_kr"
      fi
      ;;
  esac
}

shopt -s nullglob
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=$(mktemp -d)
  if [ -d "$seeds/$name" ]; then
    cp -R "$seeds/$name/." "$corpus/"
  fi
  build_seeds "$name" "$corpus"
  echo "== $name for ${seconds}s from $(find "$corpus" -type f | wc -l) seeds"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus"
  rm -rf "$corpus"
  corpus=
done
