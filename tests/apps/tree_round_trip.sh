#!/usr/bin/env bash
# The whole Free Pascal tree in one run each way, on a memory-backed folder:
# `uncomment -r` strips every unit it can (an empty one is refused), `check`
# then finds them all, and `recomment -r` gives every file back byte for byte.
#
#   tests/apps/tree_round_trip.sh SCRIVLOCK [TREE]
# Exits 77 (skipped) when the tree is not installed.
set -euo pipefail
tool="$1"
source_tree="${2:-/usr/share/fpcsrc/3.2.2}"
[[ -d "$source_tree" ]] || { echo "no tree at $source_tree: install fpc-source-3.2.2"; exit 77; }
base=/dev/shm
[[ -d "$base" && -w "$base" ]] || base="${TMPDIR:-/tmp}"
work="$(mktemp -d "$base/scrivlock-round-trip.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir "$work/tree"
(cd "$source_tree" && find . -type f \( -iname '*.pas' -o -iname '*.pp' \) -print0 |
  tar --null -T - -cf - | tar -xf - -C "$work/tree")
units=$(find "$work/tree" -type f | wc -l)
empty=$(find "$work/tree" -type f -empty | wc -l)
cp -a "$work/tree" "$work/orig"

status=0
"$tool" uncomment -r "$work/tree" > "$work/out" 2> "$work/err" || status=$?
stripped=$(grep -c '^uncommented ' "$work/out" || true)
refused=$(grep -c ' is empty\.$' "$work/err" || true)
echo "units $units: uncommented $stripped, refused as empty $refused, exit $status"
[[ $status -eq $((empty > 0 ? 1 : 0)) && $stripped -eq $((units - empty)) && $refused -eq $empty ]] ||
  { echo "uncomment -r did not strip every unit"; head -20 "$work/err"; exit 1; }

status=0
"$tool" check -r "$work/tree" > "$work/out" || status=$?
offenders=$(grep -c ': uncommented$' "$work/out" || true)
[[ $status -eq 1 && $offenders -eq $stripped ]] ||
  { echo "check -r found $offenders of $stripped stripped units (exit $status)"; exit 1; }

"$tool" recomment -r "$work/tree" > "$work/out" 2> "$work/err" ||
  { echo "recomment -r failed"; head -20 "$work/err"; exit 1; }
diff -r "$work/orig" "$work/tree" > "$work/diff" ||
  { echo "the tree did not come back byte for byte"; head -20 "$work/diff"; exit 1; }
"$tool" check -r "$work/tree" > /dev/null || { echo "check -r after recomment failed"; exit 1; }
echo "every unit came back byte for byte"
