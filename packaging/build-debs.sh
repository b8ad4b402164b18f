#!/usr/bin/env bash
# Builds the Debian packages of this tree with dpkg-buildpackage. The sources
# are copied, without build folders and git's data, to OUT/src with
# packaging/debian as their debian/; the packages land in OUT.
#   packaging/build-debs.sh [OUT]   (default: build/packages)
# Needs the build dependencies of packaging/debian/control and debhelper.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$here/packaging/debian/changelog" -S Version)
src=$out/src/scrivlock-$version

rm -rf "$out/src"
mkdir -p "$src"
tar -C "$here" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./fuzz-corpora -cf - . |
  tar -C "$src" -xf -
rm -rf "$src/debian"
cp -R "$here/packaging/debian" "$src/debian"

export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
# The copy is always at the same path, so ccache can reuse the last build's objects.
if command -v ccache >/dev/null; then export CMAKE_CXX_COMPILER_LAUNCHER=ccache; fi
(cd "$src" && dpkg-buildpackage -b -us -uc)
shopt -s nullglob
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
for file in "$out"/src/*.deb "$out"/src/*.ddeb "$out"/src/*.changes "$out"/src/*.buildinfo; do
  mv "$file" "$out"/
done
ls "$out"/*.deb
