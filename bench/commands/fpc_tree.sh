#!/usr/bin/env bash
# The whole Free Pascal tree (every .pas and .pp of fpc-source-3.2.2, in its
# folders, about 4,900 units and 145 MB) uncommented, then re-commented, by one
# run each (`scrivlock uncomment -r`, `scrivlock recomment -r`), side by side
# with copying the tree, in the same rounds:
#
#   memory  a folder in /dev/shm: against `cp -a` of the tree (limit 3);
#   disk    a folder on disk (TMPDIR): scrivlock flushes each file and folder
#           it writes, so the copy is flushed too, `cp -a; sync -f` (limit 1.5).
#
# Also `status -r` of the tree against reading each unit's first 1023 bytes
# (limit 2), and the peak memory of each run. Each round checks that the tree
# came back byte for byte. Figures are the medians of SCRIVLOCK_ROUNDS rounds
# (3 unless set), the first of each pair alternating from round to round.
#
#   bench/commands/fpc_tree.sh [BUILD_DIR]
#   SCRIVLOCK_SETTINGS=memory bench/commands/fpc_tree.sh build
set -euo pipefail
build="${1:-build}"
tool="$(cd "$build" && pwd)/apps/scrivlock/scrivlock"
source_tree="${SCRIVLOCK_FPC_TREE:-/usr/share/fpcsrc/3.2.2}"
settings="${SCRIVLOCK_SETTINGS:-memory disk}"
rounds="${SCRIVLOCK_ROUNDS:-3}"
[[ -x "$tool" ]] || { echo "no scrivlock in $build: build it first" >&2; exit 1; }
[[ -d "$source_tree" ]] || { echo "no tree at $source_tree: install fpc-source-3.2.2" >&2; exit 1; }

work="$(mktemp -d)"
shm="$(mktemp -d /dev/shm/scrivlock-tree.XXXXXX)"
trap 'rm -rf "$work" "$shm"' EXIT
(cd "$source_tree" && find . -type f \( -iname '*.pas' -o -iname '*.pp' \) -print0) > "$work/units"
units=$(tr -cd '\0' < "$work/units" | wc -c)
echo "tree: $units units; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs "$@" in folder $1; appends "seconds peak_kib" to file $2. Exit 1 (a
# refused unit, such as an empty one) is no failure of the run.
measure() {
  local folder="$1" out="$2" status=0
  shift 2
  (cd "$folder" && /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1) || status=$?
  [[ $status -le 1 ]] || { echo "failed ($status): $*" >&2; exit 1; }
  tail -1 "$work/time" >> "$out"
}
median() { cut -d' ' -f"${2:-1}" "$1" | sort -n | sed -n "$(((rounds + 1) / 2))p"; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

for setting in $settings; do
  case $setting in
    memory) base="$shm"; copy=(cp -a) ;;
    disk) base="$work"; copy=() ;;
    *) echo "unknown setting $setting" >&2; exit 1 ;;
  esac
  orig="$base/orig"
  rm -rf "$orig" && mkdir -p "$orig"
  (cd "$source_tree" && tar --null -T "$work/units" -cf - | tar -xf - -C "$orig")
  : > "$work/copy.times" ; : > "$work/un.times" ; : > "$work/re.times" ; : > "$work/st.times" ; : > "$work/peek.times"
  for ((i = 0; i < rounds; i++)); do
    rm -rf "$base/copy" "$base/tree"
    sync
    run_copy() {
      if [[ $setting == memory ]]; then
        measure "$base" "$work/copy.times" cp -a orig copy
      else
        measure "$base" "$work/copy.times" sh -c 'cp -a orig copy && sync -f copy'
      fi
    }
    run_tool() {
      cp -a "$orig" "$base/tree" && sync
      measure "$base" "$work/un.times" "$tool" uncomment -r tree
      measure "$base" "$work/re.times" "$tool" recomment -r tree
      diff -r "$orig" "$base/tree" > /dev/null || { echo "the tree did not come back" >&2; exit 1; }
    }
    if ((i % 2 == 0)); then run_copy; run_tool; else run_tool; run_copy; fi
    measure "$base" "$work/st.times" "$tool" status -r tree
    measure "$base/tree" "$work/peek.times" sh -c "xargs -0 head -q -c 1023 -- < '$work/units'"
  done
  c=$(median "$work/copy.times"); u=$(median "$work/un.times"); r=$(median "$work/re.times")
  s=$(median "$work/st.times"); p=$(median "$work/peek.times")
  echo "$setting: medians of $rounds rounds (seconds; peak memory in MiB)"
  printf '  %-32s %7s\n' "copy of the tree (${copy[*]:-cp -a; sync -f})" "$c"
  printf '  %-32s %7s  x%s of the copy  %s MiB\n' "uncomment -r" "$u" "$(ratio "$u" "$c")" \
    "$(($(median "$work/un.times" 2) / 1024))"
  printf '  %-32s %7s  x%s of the copy  %s MiB\n' "recomment -r" "$r" "$(ratio "$r" "$c")" \
    "$(($(median "$work/re.times" 2) / 1024))"
  printf '  %-32s %7s\n' "head -c 1023 of each unit" "$p"
  printf '  %-32s %7s  x%s of the heads  %s MiB\n' "status -r" "$s" "$(ratio "$s" "$p")" \
    "$(($(median "$work/st.times" 2) / 1024))"
  rm -rf "$orig" "$base/copy" "$base/tree"
done
