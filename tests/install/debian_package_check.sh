#!/bin/sh
# cpack -G DEB makes a package of the build: the programs, FWX.EXE, the
# manual pages (compressed) and the copyright, the firmware package named in
# the description, and lintian finds nothing but the maintainer's address
# (a package built locally has no real one). Skipped (77) without lintian.
build=$1
command -v lintian > /dev/null || { echo "lintian is not installed"; exit 77; }
out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" > "$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
status=0
dpkg-deb -c "$deb" | awk '{print $6}' > "$out/files"
for file in usr/bin/fwx usr/bin/fwx-modem usr/share/fwx/FWX.EXE usr/share/man/man1/fwx.1.gz \
    usr/share/man/man1/fwx-modem.1.gz usr/share/man/man5/fwx-firmware.5.gz usr/share/doc/fwx/copyright usr/share/doc/fwx/changelog.gz; do
  grep -qx "\./$file" "$out/files" || { echo "not in the package: /$file"; status=1; }
done
dpkg-deb -f "$deb" Description | tr "\n" " " | tr -s " " | grep -qE "carries the firmware package [^ ]|carries the stand-in firmware package" || {
  echo "the description names no firmware package"; status=1; }
dpkg-deb -f "$deb" Depends | grep -q libtelnet || { echo "no dependency on libtelnet"; status=1; }
lintian "$deb" > "$out/lintian" 2>&1
grep -v -e "bogus-mail-host" -e "running with root privileges" "$out/lintian" > "$out/tags"
[ -s "$out/tags" ] && { echo "lintian:"; cat "$out/tags"; status=1; }
exit $status
