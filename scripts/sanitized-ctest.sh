#!/usr/bin/env bash
# Runs ctest in a sanitizer build tree. LeakSanitizer's stop-the-world
# tracer now and then crashes at process exit ("Tracer caught signal 11"),
# after the test itself has passed: a fault of the tool, not a leak report.
# When a run fails with that signature, the failed tests run again, one at a
# time, up to three times. A test whose tracer still crashes then runs once
# more with the leak check off (AddressSanitizer and UndefinedBehaviorSanitizer
# still on), and the log names it. A leak report, a sanitizer error or a
# failed assertion is never retried away: only runs whose log shows the
# tracer's crash and no leak report are retried.
set -uo pipefail
dir=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$dir" || exit 2

tracer_only() {
  grep -q 'LeakSanitizer has encountered a fatal error' "$log" &&
    ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log"
}

ctest "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
attempt=0
while [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] && tracer_only; do
  attempt=$((attempt + 1))
  echo "LeakSanitizer's tracer crashed; running the failed tests again ($attempt of 3)."
  ctest --rerun-failed "$@" -j1 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
done
if [ "$status" -ne 0 ] && tracer_only; then
  echo "LeakSanitizer's tracer kept crashing; these tests run once more without the leak check:"
  sed 's/^/  /' Testing/Temporary/LastTestsFailed.log
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ctest --rerun-failed "$@" -j1
  status=$?
fi
exit "$status"
