#!/bin/sh
# Compiles every core source as real-mode freestanding code, with no C or C++
# library headers on the include path: what would break the DOS build fails here.
# Usage: check.sh SOURCE_DIR FIRMWARE_DATA_DIR VERSION CORE_SOURCE...
set -u
top=$1
firmware=$2
version=$3
shift 3
gccinc=$(g++ -print-file-name=include)
status=0
count=0
for src in "$@"; do
  count=$((count + 1))
  if ! g++ -m16 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -std=c++20 \
      -nostdinc -nostdinc++ -isystem "$gccinc" -I "$top" -I "$firmware" -DFWX_VERSION="\"$version\"" \
      -c "$src" -o /dev/null; then
    echo "not freestanding: $src"
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "no core sources given"
  exit 1
fi
echo "$count core sources compiled freestanding for real mode"
exit $status
