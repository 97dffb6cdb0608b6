#!/bin/sh
# The worked example of fwx-firmware(5), taken from the page's EXAMPLES (its
# literal blocks, in order) and run as written in a new folder: a package
# made with srec_cat, a build of fwx for it, a download into the simulated
# modem. Only the source folder and the build's job count are put in for
# this machine. Skipped (77) without srec_cat (Debian's srecord).
#   tests/install/manual_example_check.sh PAGE SOURCE_DIR WORK_DIR
page=$1 source=$2 work=$3
command -v srec_cat > /dev/null || { echo "srec_cat is not installed"; exit 77; }
script=$(awk '/^\.Sh / { examples = ($2 == "EXAMPLES") }
  examples && /^\.Ed/ { literal = 0 }
  examples && literal { print }
  examples && /^\.Bd -literal/ { literal = 1 }' "$page" | sed -e 's/\\e/\\/g' -e 's/\\&//g')
[ -n "$script" ] || { echo "no example in $page"; exit 1; }
printf '%s\n' "$script" | grep -qx 'fwx=~/fwx' || { echo "the example sets no fwx=~/fwx"; exit 1; }
name=$(printf '%s\n' "$script" | sed -n 's/^name = //p')
stated=$(printf '%s\n' "$script" | sed -n 's/^echo "fwx exit code: \$?" *# *\([0-9]*\)$/\1/p')
[ -n "$name" ] && [ -n "$stated" ] || { echo "the example names no package or states no exit code"; exit 1; }

rm -rf "$work" && mkdir -p "$work" || exit 1
printf '%s\n' "$script" | sed -e "s|^fwx=~/fwx\$|fwx='$source'|" -e 's/-j"$(nproc)"/-j6/' > "$work/example.sh"
(cd "$work" && sh example.sh) > "$work/output" 2>&1
status=$?
fail() { echo "$1"; tail -n 30 "$work/output"; exit 1; }
[ $status -eq 0 ] || fail "the example ended with $status"
grep -qx "firmware package: $name" "$work/output" || fail "build/fwx --version does not name \"$name\""
grep -qx "fwx exit code: $stated" "$work/output" || fail "fwx did not end with the stated $stated"
rm -rf "$work"
