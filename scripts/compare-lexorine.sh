#!/usr/bin/env bash
# Runs LEXORINE steps of many shapes with one quv program and keeps, for
# each, the dump of every data set and the log; run it with the quv before
# and after a change and compare the two folders with `diff -r`.
#
#   [THREADS=N] scripts/compare-lexorine.sh QUV OUTDIR [EXTRA_QUV_OPTIONS...]
#
# THREADS=N runs every step with the system option THREADS=N.
# The documents: Debian's fortunes (examples/make_fortunes_csv.py) and the
# collection repeated to 10 MB; the lists come from resources/.
set -euo pipefail
quv=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
dump="$here/scripts/dump-library.py"
mkdir -p "$out"
data="${COMPARE_DATA:-${TMPDIR:-/tmp}/quv-compare-lexorine}"
mkdir -p "$data"
[ -f "$data/fortunes.csv" ] || python3 "$here/examples/make_fortunes_csv.py" "$data/fortunes.csv"
stop="$here/resources/stoplists/english.csv"
printf 'term,parent,category\nlove,passion,\nloves,love,\nmoney,cash,\ndollars,money,\ncomputer,machine,\nthe,the,\n' >"$data/syn.csv"
printf 'term\nlove\nmoney\nlife\ntime\nthe\n' >"$data/list.csv"
mkdir -p "$data/files"
for i in 1 2 3; do echo "File number $i says hello to the world, again and again $i." >"$data/files/f$i.txt"; done
printf 'path\n%s\n%s\n%s\n%s\n' "$data/files/f1.txt" "$data/files/f2.txt" "$data/files/missing.txt" "$data/files/f3.txt" >"$data/paths.csv"

prelude="proc import datafile='$data/fortunes.csv' out=docs dbms=csv; run;
proc import datafile='$stop' out=stop dbms=csv; run;
proc import datafile='$data/syn.csv' out=syn dbms=csv; run;
proc import datafile='$data/list.csv' out=list dbms=csv; run;
proc import datafile='$data/paths.csv' out=paths dbms=csv; run;"

run() {
  local name=$1 body="${THREADS:+options threads=$THREADS; }$2"
  local w="$out/$name.work"
  rm -rf "$w"
  mkdir -p "$w"
  "$quv" "${@:3}" --work "$w" -e "$prelude" >/dev/null 2>&1
  local rc=0
  "$quv" "${@:3}" --work "$w" -e "$body" >"$out/$name.stdout" 2>"$out/$name.log" || rc=$?
  echo "exit $rc" >>"$out/$name.log"
  python3 "$dump" "$w/work.db" >"$out/$name.dump"
  rm -rf "$w"
}

run plain "proc lexorine data=docs out=o key=k; var text id; run;" "$@"
run demo "proc lexorine data=docs out=o key=k stop=stop; var text id; select 'Alpha' / group='attributes' keep; run;" "$@"
run offsets "proc lexorine data=docs(obs=3000) out=o key=k addoffset addterm; var text; run;" "$@"
run outoffset "proc lexorine data=docs(obs=3000) out=o outoffset=oo key=k addsentence addterm; var text id; run;" "$@"
run synonyms "proc lexorine data=docs out=o key=k syn=syn start=list; var text id; run;" "$@"
run ignore "proc lexorine data=docs out=o key=k ignore=stop; var text; run;" "$@"
run retain "proc lexorine data=docs(obs=5000) out=o key=k retain=list; var text; run;" "$@"
run inkey "proc lexorine data=docs(obs=4000) out=o1 key=k1; var text id; run;
proc lexorine data=docs(firstobs=4001 obs=9000) out=o key=k inkey=k1 newkey=nk; var text id; run;" "$@"
run namedfile "proc lexorine data=paths out=o key=k namedfile; var path; run;" "$@"
run nodocs "proc lexorine data=docs(obs=0) out=o key=k; var text; run;" "$@"
run cp1252 "proc lexorine data=docs(obs=3000) out=o key=k; var text id; run;" --encoding cp_1252 "$@"
echo "compare-lexorine: $(ls "$out"/*.dump | wc -l) runs in $out"
