#!/bin/sh
# cpack -G DEB makes a package of the build: the programs (hardened), FWX.EXE,
# the manual pages (compressed), the copyright and the lintian overrides, the
# firmware package named in the description, and lintian finds nothing but
# the maintainer's address (a package built locally has no real one).
# Skipped (77) without lintian.
#   debian_package_check.sh BUILD_DIR [COMPILER_ID]
build=$1 compiler=${2:-GNU}
command -v lintian > /dev/null || { echo "lintian is not installed"; exit 77; }
out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" > "$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
status=0
dpkg-deb -c "$deb" | awk '{print $6}' > "$out/files"
for file in usr/bin/fwx usr/bin/fwx-modem usr/share/fwx/FWX.EXE usr/share/man/man1/fwx.1.gz \
    usr/share/man/man1/fwx-modem.1.gz usr/share/man/man5/fwx-firmware.5.gz usr/share/doc/fwx/copyright \
    usr/share/doc/fwx/changelog.gz usr/share/lintian/overrides/fwx; do
  grep -qx "\./$file" "$out/files" || { echo "not in the package: /$file"; status=1; }
done
dpkg-deb -f "$deb" Description | tr "\n" " " | tr -s " " | grep -qE "carries the firmware package [^ ]|carries the stand-in firmware package" || {
  echo "the description names no firmware package"; status=1; }
dpkg-deb -f "$deb" Depends | grep -q libtelnet || { echo "no dependency on libtelnet"; status=1; }
# Both programs built hardened as Debian builds its packages: PIE, full RELRO
# (bind now), stack protector, fortified calls.
mkdir "$out/unpacked" && dpkg-deb -x "$deb" "$out/unpacked"
for program in fwx fwx-modem; do
  elf=$out/unpacked/usr/bin/$program
  readelf -h "$elf" | grep -q "Type: *DYN" || { echo "$program is not PIE"; status=1; }
  readelf -l "$elf" | grep -q GNU_RELRO || { echo "$program has no RELRO"; status=1; }
  readelf -d "$elf" | grep -q "FLAGS.*BIND_NOW" || { echo "$program does not bind now"; status=1; }
  readelf --dyn-syms -W "$elf" > "$out/symbols"
  grep -q " __stack_chk_fail" "$out/symbols" || { echo "$program has no stack protector"; status=1; }
  grep -qE " __[a-z]+_chk@" "$out/symbols" || { echo "$program has no fortified call"; status=1; }
done
# lintian, at its default level and with every tag shown, tags only the
# maintainer's address (errors: exit 2); the one spelling tag of a status
# text is overridden. The images of a package other than the stand-in are
# its own bytes, where the spelling check finds words at random: there its
# spelling tags are left out.
ignored=
dpkg-deb -f "$deb" Description | tr "\n" " " | grep -q "carries the stand-in firmware package" ||
  ignored=spelling-error-in-binary
# clang 14 fortifies no call of glibc's printf family (it has no
# __builtin_va_arg_pack), so lintian finds such calls unfortified in a clang
# build, whose other fortified calls the check above has seen.
unfortified=
[ "$compiler" = Clang ] && unfortified=hardening-no-fortify-functions
for level in "" "-I --pedantic"; do
  code=0
  lintian $level "$deb" > "$out/lintian" 2> "$out/lintian.errors" || code=$?
  tags=$(awk -v ignored="$ignored" -v unfortified="$unfortified" '$3 != ignored && $3 != unfortified { print $1 " " $3 }' \
    "$out/lintian" | sort | tr "\n" " ")
  [ "$tags" = "E: bogus-mail-host E: bogus-mail-host-in-debian-changelog " ] && [ $code -eq 2 ] || {
    echo "lintian $level (exit $code):"; cat "$out/lintian" "$out/lintian.errors"; status=1; }
done
exit $status
