#!/usr/bin/env bash
# The demo: builds the ready tree (the host quv, its modules and resources;
# not the tests), turns Debian's fortune collections into a CSV file of
# documents and runs examples/demo.quv over it with the English stop list.
# The build's output and quv's log go to files under BUILD/demo; the user
# sees the result, and a log's end only when something fails.
#
#   scripts/demo.sh [BUILD] [JOBS]      (the build folder must be configured)
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
demo="$build/demo"
mkdir -p "$demo"

# Shows the end of a log and fails.
fail() {
  echo "demo: $1; the end of $2:" >&2
  tail -n 30 "$2" >&2
  exit 1
}

build_log="$demo/build.log"
printf 'demo: building quv, its modules and resources (output in %s) ... ' "$build_log"
cmake --build "$build" -j"$jobs" --target ready_tree >"$build_log" 2>&1 || { echo; fail "the build failed" "$build_log"; }
echo done

csv="$demo/fortunes.csv"
printf "demo: making %s from Debian's fortune collections ... " "$csv"
python3 examples/make_fortunes_csv.py "$csv" 2>"$demo/fortunes.log" || { echo; fail "the CSV file could not be made" "$demo/fortunes.log"; }
echo done

quv="$build/root/bin/quv"
stoplist="$build/root/misc/stoplists/english.csv"
log="$demo/quv.log"
table="$demo/table.txt"
printf 'demo: running examples/demo.quv (log in %s) ... ' "$log"
start=$(date +%s%N)
"$quv" --set FORTUNES="$csv" --set STOPLIST="$stoplist" examples/demo.quv >"$table" 2>"$log" ||
  { echo; fail "quv failed" "$log"; }
ms=$((($(date +%s%N) - start) / 1000000))
printf 'done in %d.%d s\n\n' $((ms / 1000)) $((ms % 1000 / 100))

# The counts, as the log reports the data sets written.
count() { sed -n "s/.*WORK\.$1 has \([0-9][0-9]*\) observation.*/\1/p" "$log" | tail -n 1; }
documents=$(count FORTUNES)
terms=$(count KEYS)
stopwords=$(count STOP)
if [ -n "$documents" ] && [ -n "$terms" ] && [ -n "$stopwords" ]; then
  echo "LEXORINE read $documents documents and found $terms distinct words. The $stopwords English"
  echo "function words of $stoplist are marked Keep=N in KEY and left out here."
else
  grep -E 'WORK\.(FORTUNES|STOP|KEYS) ' "$log" || true
fi
echo "The twenty most frequent content words (Freq: occurrences, numdocs: documents that hold the word):"
cat "$table"
