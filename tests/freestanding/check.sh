#!/bin/sh
# Compiles every core source as real-mode freestanding code, with no C or C++
# library headers on the include path: what would break the DOS build fails here.
# Usage: check.sh SOURCE_DIR [GENERATED_SOURCE...]
set -u
top=$1
shift
gccinc=$(g++ -print-file-name=include)
status=0
count=0
for src in $(cd "$top" && ls run/*.cpp serial/*.cpp images/*.cpp protocol/*.cpp 2>/dev/null) "$@"; do
  case $src in /*) path=$src ;; *) path=$top/$src ;; esac
  count=$((count + 1))
  if ! g++ -m16 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -std=c++20 \
      -nostdinc -nostdinc++ -isystem "$gccinc" -I "$top" -c "$path" -o /dev/null; then
    echo "not freestanding: $src"
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "no core sources found under $top"
  exit 1
fi
echo "$count core sources compiled freestanding for real mode"
exit $status
