#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a short, bounded time, one
# target a core at once (FUZZ_JOBS, default the number of cores).
# A target with a seed folder fuzz/corpus/<target>/ starts from those seeds;
# they are copied to a scratch folder first, so that what a run adds to its
# corpus never lands in the repository. Each target's output is kept in its
# own log and printed whole when the target ends, so that the logs of targets
# running side by side do not interleave; a failing target fails the run.
set -euo pipefail
build=$(cd "${1:-build-asan}" && pwd)
seconds=${2:-30}
jobs=${FUZZ_JOBS:-$(nproc)}
seeds=$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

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

# One target: its seeds, its run, its log printed in one piece. The
# status file records a failure for the summary.
run_one() {
  local f=$1 name corpus log status
  name=$(basename "$f")
  corpus="$scratch/$name.corpus"
  log="$scratch/$name.log"
  mkdir -p "$corpus"
  if [ -d "$seeds/$name" ]; then
    cp -R "$seeds/$name/." "$corpus/"
  fi
  build_seeds "$name" "$corpus"
  status=0
  {
    echo "== $name for ${seconds}s from $(find "$corpus" -type f | wc -l) seeds"
    # Each run is a child libFuzzer process with a working folder of its own,
    # so crash files land in the scratch folder, beside its log.
    (cd "$scratch" && "$f" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$name-" "$corpus") || status=$?
  } >"$log" 2>&1
  rm -rf "$corpus"
  if [ "$status" -ne 0 ]; then
    echo "$name" >>"$scratch/failed"
    echo "== $name FAILED (status $status)" >>"$log"
    # Keep what the fuzzer found where a developer can reach it.
    for a in "$scratch/$name-"*; do
      [ -e "$a" ] && cp "$a" "${FUZZ_ARTIFACTS:-$PWD}/" 2>/dev/null || true
    done
  fi
  cat "$log"
}
export -f run_one build_seeds
export build seconds seeds scratch

shopt -s nullglob
targets=()
for f in "$build"/fuzz/fuzz_*; do
  # A target's name has no dot; a linker's half-written output does.
  case "$(basename "$f")" in *.*) continue ;; esac
  [ -x "$f" ] && targets+=("$f")
done
echo "run-fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
printf '%s\0' "${targets[@]}" | xargs -0 -n1 -P "$jobs" bash -c 'run_one "$1"' _

if [ -s "$scratch/failed" ]; then
  echo "run-fuzz: failed targets:"
  sed 's/^/  /' "$scratch/failed"
  exit 1
fi
echo "run-fuzz: every target ran ${seconds}s without a finding"
