#!/bin/sh
# Builds the whole tree again with clang++, warnings as errors (FWX.EXE
# too), and runs its suite there, the DOSBox runs included: code that only
# one compiler takes, or that behaves by one compiler's choices, fails it.
# Left out, as in the second package's tree: the real-clock downloads over
# TCP, serial ports and distant lines, which the pty download covers, the
# trees this suite builds itself, and the web page, which emscripten builds
# whatever compiler builds the rest. Skipped without clang++.
#   tests/clang/build_and_test.sh SOURCE_DIR BUILD_DIR OUTER_COMPILER_ID
set -e
source_dir=$1 build_dir=$2
[ "$3" != Clang ] || { echo "this tree is built with clang++ already"; exit 77; }
cxx=$(command -v clang++-14 || command -v clang++) || { echo "no clang++: the clang tree not built"; exit 77; }
mkdir -p "$build_dir"
log=$build_dir/build.log
# At a lower priority: the suite's real-clock runs go on beside this build
# and must keep to the wall clock.
if ! { cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
       nice -n 10 cmake --build "$build_dir" -j6; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
# What is not a compiler's diagnostic (the linker's, CMake's) does not stop
# the build: it fails here.
if grep -iE 'warning:|CMake Warning' "$log"; then
  exit 1
fi
ctest --test-dir "$build_dir" -j4 --output-on-failure \
  -E '^(second_package_build_and_test|clang_build_and_test|programs_build_without_test_libraries|fuzzers_build_and_run_briefly|host_real_line_download_(Tcp|SerialPorts)|host_remote_line_download_.*|web_page_.*)$'
