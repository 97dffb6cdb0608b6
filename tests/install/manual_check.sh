#!/bin/sh
# The manual pages pass mandoc's lint, name every setting of fwx --help and
# every option of fwx-modem --help, and lead to the package's page. Skipped (77) without mandoc.
man=$1 fwx=$2 modem=$3
command -v mandoc > /dev/null || { echo "mandoc is not installed"; exit 77; }
status=0
mandoc -T lint -W warning "$man/fwx.1" "$man/fwx-modem.1" "$man/fwx-firmware.5" || status=1
settings=$("$fwx" --help | grep -o 'FWX_[A-Z]*' | sort -u)
options=$("$modem" --help | grep -o -- '--[a-z]*' | sort -u)
# A help text that lists nothing would let every page pass.
[ -n "$settings" ] || { echo "fwx --help names no setting"; status=1; }
[ -n "$options" ] || { echo "fwx-modem --help names no option"; status=1; }
for setting in $settings; do
  grep -q "^\.It Ev $setting\$" "$man/fwx.1" || { echo "fwx.1 lacks $setting"; status=1; }
done
for option in $options; do
  grep -q "^\.It Fl -${option#--}" "$man/fwx-modem.1" || { echo "fwx-modem.1 lacks $option"; status=1; }
done
for code in 2 31 32; do
  grep -q "^\.It $code\$" "$man/fwx.1" || { echo "fwx.1 lacks exit code $code"; status=1; }
done
for page in fwx.1 fwx-modem.1; do
  sed -n '/^\.Sh SEE ALSO/,$p' "$man/$page" | grep -q '^\.Xr fwx-firmware 5' || { echo "$page does not name fwx-firmware(5)"; status=1; }
done
grep -q "Any other code is the modem's byte" "$man/fwx.1" || { echo "fwx.1 lacks the modem's byte"; status=1; }
exit $status
