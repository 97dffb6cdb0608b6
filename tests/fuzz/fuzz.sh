#!/bin/sh
# The libFuzzer targets: built with clang in build-fuzz/, each run in its own
# corpus and findings folders there.
#   tests/fuzz/fuzz.sh                               build them all
#   tests/fuzz/fuzz.sh run TARGET MINUTES [OPTION...]  run one built target
# A run goes on past a crash, hang or finding (fork mode) and keeps each
# input that showed one in build-fuzz/findings/TARGET/.
set -e
cd "$(dirname "$0")/../.."
if [ "$1" = run ]; then
  target=$2 minutes=$3
  shift 3
  [ -x "build-fuzz/$target" ] || { echo "fuzz.sh: build-fuzz/$target not built: run tests/fuzz/fuzz.sh first" >&2; exit 2; }
  # Absolute: a target works in a scratch directory of its own.
  out=$PWD/build-fuzz
  mkdir -p "$out/corpus/$target" "$out/findings/$target"
  exec "$out/$target" -max_total_time=$((minutes * 60)) -timeout=30 -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -artifact_prefix="$out/findings/$target/" "$@" "$out/corpus/$target"
fi
cxx=$(command -v clang++-14 || command -v clang++) || {
  echo "fuzz.sh: no clang++: the fuzzers need clang and its libFuzzer (Debian: clang-14 libclang-rt-14-dev)" >&2
  exit 2
}
cmake -S . -B build-fuzz -DFWX_FUZZERS=ON -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build build-fuzz -j"$(nproc)"
