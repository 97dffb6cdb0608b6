#!/bin/sh
# Builds the libFuzzer targets in BUILD_DIR and runs each from an empty
# corpus over a few hundred generated inputs from a fixed seed, so a change
# that breaks a target or that a target trips over shows in the test suite.
# The parsers' target gets a few thousand: from seed 1 its echo check met a
# control sequence only after about 3200. Skipped without clang.
#   tests/fuzz/smoke.sh SOURCE_DIR BUILD_DIR
set -e
source_dir=$1 build_dir=$2
cxx=$(command -v clang++-14 || command -v clang++) || { echo "no clang++: fuzzers not built"; exit 77; }
cmake -S "$source_dir" -B "$build_dir" -DFWX_FUZZERS=ON -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
# A few jobs at most, at a lower priority: the suite runs beside this build,
# its real-clock runs keeping to the wall clock.
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
nice -n 10 cmake --build "$build_dir" -j"$jobs" >/dev/null
for run in command_line_fuzzer:300 config_file_fuzzer:300 modem_parsers_fuzzer:4000 download_fuzzer:20; do
  target=${run%:*} runs=${run#*:}
  corpus=$build_dir/smoke-corpus/$target
  rm -rf "$corpus" && mkdir -p "$corpus"
  "$build_dir/$target" -runs="$runs" -seed=1 -timeout=60 -artifact_prefix="$build_dir/smoke-" "$corpus"
done
