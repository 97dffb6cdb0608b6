#!/bin/sh
# Builds the programs alone, tests off, in a tree where finding GoogleTest
# or the benchmark library is forbidden: a REQUIRED look-up fails the
# configure, and a product source that includes one of their headers shows
# in the compiler's dependency files.
#   tests/programs_alone/build.sh SOURCE_DIR BUILD_DIR CXX
set -e
source_dir=$1 build_dir=$2 cxx=$3
mkdir -p "$build_dir"
log=$build_dir/build.log
# At a lower priority: the suite's real-clock runs go on beside this build
# and must keep to the wall clock.
if ! { cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF \
         -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON &&
       nice -n 10 cmake --build "$build_dir" -j6; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
if grep -rlE 'gtest/|gmock/|benchmark/benchmark\.h' --include='*.d' "$build_dir"; then
  echo "the sources above include a test library's headers"
  exit 1
fi
for program in fwx fwx-modem FWX.EXE; do
  [ -s "$build_dir/$program" ] || { echo "$program not built"; exit 1; }
done
