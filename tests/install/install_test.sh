#!/bin/sh
# Installs the build into a temporary prefix and runs what was installed, as a
# user would: the tool on a copy of the example, the IDE with the plug-in it
# finds on its own.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
unset SCRIVLOCK_PLUGIN

"$prefix/bin/scrivlock" --version | grep -qx "scrivlock [0-9.]*"
"$prefix/bin/scrivlock-codec" --version | grep -qx "scrivlock-codec [0-9.]*"
for page in scrivlock scrivlock-codec; do gzip -t "$prefix/share/man/man1/$page.1.gz"; done
test -s "$prefix/share/doc/scrivlock/README.md"
test -s "$prefix/share/bash-completion/completions/scrivlock"
test -s "$prefix/share/zsh/vendor-completions/_scrivlock"
test -s "$prefix/share/scrivlock/vim/scrivlock.vim"
test -s "$prefix/share/scrivlock/lazarus/scrivlock_lazarus.lpk"
# The core's C library, where the loader finds it, its header, and what tells
# pkg-config and CMake about them; the pkg-config file names this prefix.
test -n "$(find "$prefix" -name libscrivlock-core.so.1)"
test -s "$prefix/include/scrivlock.h"
grep -qx "prefix=$prefix" "$(find "$prefix" -name scrivlock-core.pc)"
test -n "$(find "$prefix" -name ScrivlockCoreConfig.cmake)"

cp -R "$source/examples/demo" "$work/demo"
(cd "$work/demo" && "$prefix/bin/scrivlock" uncomment Greeter.pas >/dev/null &&
  "$prefix/bin/scrivlock" recomment Greeter.pas >/dev/null)
diff -r "$source/examples/demo" "$work/demo"

if [ -x "$prefix/bin/scrivlock-ide" ]; then
  test -f "$prefix/lib/scrivlock/libscrivlock.so"
  gzip -t "$prefix/share/man/man1/scrivlock-ide.1.gz"
  test -s "$prefix/share/applications/scrivlock-ide.desktop"
  # Nothing of the build tree is baked in: a moved install still finds its plug-in.
  mv "$prefix" "$work/moved"
  QT_QPA_PLATFORM=offscreen "$work/moved/bin/scrivlock-ide" --check "$work/demo/Demo.dpr" 2>/dev/null |
    grep -q "listed in Comments: 2"
fi
echo "installed and ran"
