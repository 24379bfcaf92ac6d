#!/usr/bin/env bash
# Runs ctest in a sanitizer build tree. LeakSanitizer's stop-the-world
# tracer now and then crashes at process exit under heavy load ("Tracer
# caught signal 11"), a fault of the tool, not a leak report. When a run
# fails and its log shows that signature, the failed tests run once more
# and that second run decides.
set -uo pipefail
dir=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$dir" || exit 2
ctest "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q 'LeakSanitizer has encountered a fatal error' "$log"; then
  echo "LeakSanitizer's tracer crashed; running the failed tests again."
  ctest --rerun-failed "$@"
  status=$?
fi
exit "$status"
