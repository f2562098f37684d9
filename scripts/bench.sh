#!/usr/bin/env bash
# Runs every benchmark executable in the given folder and prints its figures.
set -euo pipefail
dir="$1"
status=0
for exe in "$dir"/*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  echo "== $(basename "$exe")"
  "$exe" || status=1
done
exit $status
