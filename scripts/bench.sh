#!/usr/bin/env bash
# Runs every benchmark executable in the given folder and prints its figures.
set -euo pipefail
dir="$1"
status=0
for exe in "$dir"/*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  echo "== $(basename "$exe")"
  if [ -f "$exe.display" ]; then
    # Draws with OpenGL: on an Xvfb screen with Mesa, as the display tests run.
    "$(dirname "$0")/../tests/harness/run-isolated.sh" display "$exe" || status=1
  else
    "$exe" || status=1
  fi
done
exit $status
