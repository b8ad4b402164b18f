#!/bin/sh
# How the tool's cost grows with its folder: uncomment then recomment of the
# same 10 units (one run each) in folders of 100, 20,000 and 100,000 small
# units on a memory-backed folder, best of the rounds, with the ratio of each
# size to the smallest. SCRIVLOCK_BASELINE=other/scrivlock times another build
# in the same rounds, alternating which goes first.
#
# Usage: bench/commands/folder_size.sh [path/to/scrivlock] [rounds] [sizes...]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build/apps/scrivlock/scrivlock}
rounds=${2:-3}
shift 2 2>/dev/null || shift $#
sizes=${*:-100 20000 100000}
base=${SCRIVLOCK_BASELINE:-}
[ -x "$tool" ] || { echo "folder_size.sh: no scrivlock at $tool" >&2; exit 2; }
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d "$shm/scrivlock-folder-size.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
seconds() { awk "BEGIN { printf \"%.4f\", $2 - $1 }"; }
best() { sort -n | head -1; }

# One round of a tool in folder $1: prints the seconds of both runs together.
round() {
  t0=$(now)
  (cd "$1" && "$2" uncomment W0.pas W1.pas W2.pas W3.pas W4.pas W5.pas W6.pas W7.pas \
    W8.pas W9.pas > /dev/null && "$2" recomment W0.pas W1.pas W2.pas W3.pas W4.pas W5.pas \
    W6.pas W7.pas W8.pas W9.pas > /dev/null)
  t1=$(now)
  seconds "$t0" "$t1"
}

for size in $sizes; do
  folder=$work/f$size
  mkdir "$folder"
  python3 - "$folder" "$size" <<'PY'
import sys
folder, size = sys.argv[1], int(sys.argv[2])
for i in range(size):
    name = "W%d" % i if i < 10 else "Part%d" % i
    with open("%s/%s.pas" % (folder, name), "w", newline="") as f:
        f.write("unit %s;\r\ninterface\r\n// one\r\nimplementation\r\n{ two }\r\nend.\r\n" % name)
PY
  : > "$work/t$size"; : > "$work/b$size"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    if [ -n "$base" ] && [ $((i % 2)) -eq 0 ]; then round "$folder" "$base" >> "$work/b$size"; echo >> "$work/b$size"; fi
    round "$folder" "$tool" >> "$work/t$size"; echo >> "$work/t$size"
    if [ -n "$base" ] && [ $((i % 2)) -eq 1 ]; then round "$folder" "$base" >> "$work/b$size"; echo >> "$work/b$size"; fi
    i=$((i + 1))
  done
  rm -rf "$folder"
done

first=
echo "uncomment + recomment of 10 units, by folder size, best of $rounds rounds (seconds):"
for size in $sizes; do
  t=$(grep . "$work/t$size" | best)
  [ -n "$first" ] || first=$t
  line=$(printf '  %-8s %-9s x%s' "$size" "$t" "$(awk "BEGIN { printf \"%.2f\", $t / $first }")")
  if [ -n "$base" ]; then
    b=$(grep . "$work/b$size" | best)
    line="$line   baseline $b ($(awk "BEGIN { printf \"%.2f\", $b / $t }") x this build's time)"
  fi
  echo "$line"
done
