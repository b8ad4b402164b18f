#!/usr/bin/env bash
# Installs the Debian packages listed in tools/debian-packages.txt that are not
# installed yet: those of its [product] group, and with --test those of its
# [test] group too. Needs root (or sudo); does nothing when all are there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
groups=" product "
case "${1:-}" in
  "") ;;
  --test) groups=" product test " ;;
  *) echo "usage: install-deps.sh [--test]" >&2; exit 2 ;;
esac
missing=()
group=""
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if [[ "$pkg" =~ ^\[([a-z]+)\]$ ]]; then
    group="${BASH_REMATCH[1]}"
    continue
  fi
  [[ "$groups" == *" $group "* ]] || continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/debian-packages.txt"
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
