#!/usr/bin/env bash
# Runs the demo program with the host `quv` of the ready tree: the fortune
# collections become a CSV file in the build tree, which the program reads.
set -euo pipefail
build=${1:-build}
quv="$build/root/bin/quv"
if [ ! -x "$quv" ]; then
  echo "demo: the build is ready in $build/root, but the host program quv does not exist yet;"
  echo "demo: nothing to run until it does."
  exit 0
fi
csv="$build/demo/fortunes.csv"
python3 examples/make_fortunes_csv.py "$csv"
exec "$quv" --set FORTUNES="$csv" examples/demo.quv
