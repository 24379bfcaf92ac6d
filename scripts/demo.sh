#!/usr/bin/env bash
# Runs the demo program on the bundled example with the host `quv` of the ready tree.
set -euo pipefail
build=${1:-build}
quv="$build/root/bin/quv"
if [ ! -x "$quv" ]; then
  echo "demo: the build is ready in $build/root, but the host program quv does not exist yet;"
  echo "demo: nothing to run until it does."
  exit 0
fi
exec "$quv" examples/demo.quv
