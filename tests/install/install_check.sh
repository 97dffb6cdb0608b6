#!/bin/sh
# Installs the build into a scratch DESTDIR and checks that every file is
# there and that the installed fwx runs.
build=$1
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr > "$stage.log" 2>&1 || {
  cat "$stage.log"; rm -f "$stage.log"; exit 1; }
rm -f "$stage.log"
status=0
for file in bin/fwx bin/fwx-modem share/fwx/FWX.EXE share/man/man1/fwx.1 share/man/man1/fwx-modem.1 \
    share/man/man5/fwx-firmware.5; do
  [ -s "$stage/usr/$file" ] || { echo "missing: /usr/$file"; status=1; }
done
for program in bin/fwx bin/fwx-modem; do
  [ -x "$stage/usr/$program" ] || { echo "not executable: /usr/$program"; status=1; }
done
cmp -s "$build/FWX.EXE" "$stage/usr/share/fwx/FWX.EXE" || { echo "FWX.EXE differs"; status=1; }
version=$("$stage/usr/bin/fwx" --version)
[ $? -eq 3 ] && [ "${version#fwx }" != "$version" ] || { echo "installed fwx --version: $version"; status=1; }
exit $status
