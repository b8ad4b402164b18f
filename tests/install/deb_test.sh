#!/bin/sh
# Builds the Debian packages (packaging/build-debs.sh), checks them with lintian
# as Debian's archive would, and tries them as a user would after installing:
# unpacked into a scratch root, the tools run, the man page and the shell
# completion read, and a C program built against the library's development
# files twice, once with CMake's find_package and once with pkg-config.
#   deb_test.sh [OUT_DIR]   (default: build/packages)
set -eu
source=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$source/build/packages}
fail() {
  echo "deb_test: $*" >&2
  exit 1
}

"$source/packaging/build-debs.sh" "$out" >"$out.log" 2>&1 || {
  tail -n 40 "$out.log" >&2
  fail "the packages did not build (all of it in $out.log)"
}
cd "$out"
for package in scrivlock libscrivlock-core1 libscrivlock-core-dev scrivlock-ide scrivlock-lazarus; do
  ls "${package}"_*.deb >/dev/null 2>&1 || fail "no package $package"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every error, warning and note fails; one that is accepted is in the package's
# lintian-overrides file (packaging/debian), with the reason.
status=0
lintian --info --display-experimental --pedantic --tag-display-limit 0 \
  --fail-on error,warning,info,pedantic ./*.deb >"$work/lintian" 2>&1 || status=$?
grep -v 'root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian has findings (above)"

# What dpkg keeps in the control archives: the library's symbols, and ldconfig
# run by its trigger, not by scripts.
dpkg-deb -I libscrivlock-core1_*.deb symbols | grep -q '^ scrivlock_message@SCRIVLOCK_CORE_1.1 ' ||
  fail "the library's symbols file"
dpkg-deb -I libscrivlock-core1_*.deb triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "the library's ldconfig trigger"
for script in postinst postrm; do
  ! dpkg-deb -I libscrivlock-core1_*.deb "$script" >/dev/null 2>&1 || fail "the library has a $script"
done
! dpkg-deb -f scrivlock_*.deb Depends | grep -qi qt || fail "the tools package depends on Qt"

root=$work/root
for deb in ./*.deb; do
  case $deb in *-dbgsym_*) continue ;; esac
  dpkg -x "$deb" "$root"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=$root/usr/lib/$multiarch
export LD_LIBRARY_PATH="$libdir"

readelf -d "$libdir/libscrivlock-core.so.1" | grep -q 'SONAME.*\[libscrivlock-core.so.1\]' ||
  fail "the library's SONAME"
grep -q "'libscrivlock-core.so.1'" "$root/usr/share/scrivlock/lazarus/scrivlockcore.pas" ||
  fail "the Lazarus package does not load libscrivlock-core.so.1"
"$root/usr/bin/scrivlock" --version | grep -qx "scrivlock [0-9.]*" || fail "scrivlock --version"
MANWIDTH=80 man -l "$root/usr/share/man/man1/scrivlock.1.gz" 2>/dev/null | grep -q uncomment ||
  fail "man scrivlock"
cp -R "$source/examples/demo" "$work/demo"
(cd "$work/demo" && "$root/usr/bin/scrivlock" uncomment MathUtil.pas >/dev/null &&
  "$root/usr/bin/scrivlock" recomment MathUtil.pas >/dev/null) || fail "the tool on the demo"
diff -r "$source/examples/demo" "$work/demo" || fail "the demo did not come back"

# Completion: the commands, then units only (any letter case) and folders.
mkdir "$work/units" "$work/units/sub"
touch "$work/units/A.pas" "$work/units/B.PP" "$work/units/notes.txt"
complete_line() {
  (cd "$work/units" && bash -c '. "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _scrivlock
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' sh \
    "$root/usr/share/bash-completion/completions/scrivlock" "$@")
}
[ "$(complete_line scrivlock '')" = "check recomment status uncomment " ] ||
  fail "bash completion of the commands"
[ "$(complete_line scrivlock uncomment '')" = "A.pas B.PP sub/ " ] ||
  fail "bash completion of the units"
if command -v zsh >/dev/null; then
  mkdir "$work/one"
  touch "$work/one/A.pas" "$work/one/notes.txt"
  zsh_line() {
    zsh -f "$source/tests/install/zsh_complete.zsh" "$root/usr/share/zsh/vendor-completions" \
      "$work/one" "$1"
  }
  [ "$(zsh_line 'scrivlock unc')" = "scrivlock uncomment" ] || fail "zsh completion of the commands"
  [ "$(zsh_line 'scrivlock -n recomment ')" = "scrivlock -n recomment A.pas" ] ||
    fail "zsh completion of the units"
fi

# Every path under /usr that the installed README names is there.
for path in $(zcat -f "$root"/usr/share/doc/scrivlock/README.md* | grep -oE '/usr/(bin|include|lib|share)/[A-Za-z0-9_./-]*[A-Za-z0-9_]' | sort -u); do
  [ -e "$root$path" ] || fail "the README names $path, which is not installed"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/scrivlock-ide.desktop" ||
    fail "the .desktop file"
fi
if [ -n "${DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$root/usr/bin/scrivlock-ide" --check \
    "$work/demo/Demo.dpr" 2>/dev/null | grep -q "listed in Comments: 2" ||
    fail "scrivlock-ide --check with the installed plug-in"
fi

# Other people's programs, built against the development files only.
consumer=$source/tests/install/consumer
cmake -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null ||
  fail "find_package(ScrivlockCore)"
cmake --build "$work/cmake-consumer" >/dev/null || fail "building with find_package"
"$work/cmake-consumer/consumer" | grep -q "^round trip through " || fail "the find_package consumer"
flags=$(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" \
  pkg-config --cflags --libs scrivlock-core) || fail "pkg-config scrivlock-core"
# shellcheck disable=SC2086 # the flags are words
cc -std=c89 -Wall -Werror -o "$work/pc-consumer" "$consumer/consumer.c" $flags ||
  fail "building with pkg-config"
"$work/pc-consumer" | grep -q "^round trip through " || fail "the pkg-config consumer"
echo "packages built, lintian clean, installed and used"
