#!/usr/bin/env bash
# The demo: builds the ready tree (the host quv, its modules and resources;
# not the tests), turns Debian's fortune collections into a CSV file of
# documents and a second one of 200 fortunes held out of it, makes the stop
# list (the English one and the single letters), and runs the whole road:
# examples/demo.quv (LEXORINE with the linguistic engine, ZXUTIL, the
# scoring code through %include), examples/nearest_fortunes.py (the nearest
# training fortunes by cosine) and examples/nearest.quv (their tables). The build's output and
# quv's logs go to files under BUILD/demo; the user sees the tables, each
# with two lines on what it is, and a log's end only when something fails.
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

start=$(date +%s%N)
csv="$demo/fortunes.csv"
held="$demo/heldout.csv"
printf "demo: making %s and %s from Debian's fortune collections ... " "$csv" "$held"
python3 examples/make_fortunes_csv.py "$csv" --held-out 200 "$held" 2>"$demo/fortunes.log" ||
  { echo; fail "the CSV files could not be made" "$demo/fortunes.log"; }
echo done

quv="$build/root/bin/quv"
# The English function words, and the single letters ("o", "x", "b" of
# poems, formulas and lists), which the tagger takes for nouns.
stoplist="$demo/stop.csv"
{
  cat "$build/root/misc/stoplists/english.csv"
  for letter in {a..z}; do
    grep -qx "$letter" "$build/root/misc/stoplists/english.csv" || echo "$letter"
  done
} >"$stoplist"
work="$demo/work"
code="$demo/score.txt"
log="$demo/quv.log"
tables="$demo/printed.txt"
rm -rf "$work" "$code"
printf 'demo: running examples/demo.quv (log in %s) ... ' "$log"
"$quv" --work "$work" --set FORTUNES="$csv" --set HELDOUT="$held" --set STOPLIST="$stoplist" \
  --set CODE="$code" examples/demo.quv >"$tables" 2>"$log" || { echo; fail "quv failed" "$log"; }
nearest="$demo/nearest.csv"
python3 examples/nearest_fortunes.py "$work/work.db" "$nearest" computers men-women \
  >"$demo/held.txt" 2>>"$log" || { echo; fail "the nearest fortunes could not be found" "$log"; }
"$quv" --work "$work" --set NEAREST="$nearest" examples/nearest.quv >>"$tables" 2>>"$log" ||
  { echo; fail "quv failed" "$log"; }
ms=$((($(date +%s%N) - start) / 1000000))
printf 'done in %d.%d s\n' $((ms / 1000)) $((ms % 1000 / 100))

# PRINT's tables, one a file (they are separated by blank lines).
rm -f "$demo"/table*.txt
awk -v dir="$demo" 'BEGIN { RS = "" } { print > (dir "/table" NR ".txt") }' "$tables"
if [ ! -f "$demo/table8.txt" ]; then
  echo "demo: quv printed fewer tables than expected; they are in $tables" >&2
  exit 1
fi
show() {
  printf '\n%s\n%s\n' "$1" "$2"
  cat "$demo/table$3.txt"
}
# The counts, as the log reports the data sets written; the held-out fortunes.
count() { sed -n "s/.*WORK\.$1 has \([0-9][0-9]*\) observation.*/\1/p" "$log" | tail -n 1; }
# Line n of held.txt (532 (computers) "text"), cut to 64 characters.
held_line() {
  local line
  line=$(sed -n "$1p" "$demo/held.txt")
  if [ ${#line} -gt 64 ]; then line="${line:0:60}...\""; fi
  printf '%s' "$line"
}

show "LEXORINE read $(count FORTUNES) fortunes with the linguistic engine. Its KEY has $(count KEYS) rows: the nouns, verbs," \
  "adjectives, noun groups and entities, each word under its role (Role), and their stems. The most frequent:" 1
echo "(Freq: occurrences, numdocs: fortunes. A stem is a row of its own, _ispar \"+\", counting every word linked to"
echo "it, as \"say\" counts \"said\" and \"says\"; a linked word has _ispar \".\" and its stem's Key as Parent. The"
echo "$(count STOP) words of the stop list, function words and single letters, are Keep=N and come last.)"
show "The noun groups (NG=STD: adjectives and nouns ending in a noun) and named entities (ENTITIES=YES: PERSON," \
  "LOCATION, DATE, ...) that come most often; each is a term of its own:" 2
show "ZXUTIL weighed each term by entropy (WEIGHT: near 1 for a term in few fortunes, near 0 for one in" \
  "many) and factorised the weighted term-by-fortune matrix into 20 factors (_COL_n: loading on factor n):" 3
show "Each fortune's scores on the factors (SCORE DOCS, OUTPUT DOC=; _SVD_n: the score on factor n)." \
  "Fortunes that use alike terms get scores that point the same way." 4
show "The ten topics, each one term: those that score highest by log2(numdocs + 1) x WEIGHT (TOPNMETHOD=LOGDOCSWGT," \
  "the default); DOC= gives every fortune a _TOPICn value for each. No stop word or letter can win: they weigh 0." 5
show "The singular values of the 20 factors, largest first: how much of the weighted matrix each one holds" \
  "(KEEP=1: the factor is used)." 6
show "A data step scored the $(count HELDOUT) held-out fortunes with the code ZXUTIL wrote ($code, by %include):" \
  "tagged, stemmed and grouped as CONFIG= says. The training fortunes nearest by cosine to $(held_line 1):" 7
show "The same for another held-out fortune (the cosine of two scores is 1 when they point the same way):" \
  "the training fortunes nearest to $(held_line 2):" 8
