#!/bin/sh
# Builds a second tree for another firmware package, unlike the stand-in in
# every value and size, and runs the suite there: a size, a value or a chunk
# boundary of the stand-in assumed anywhere in the code, the tests or the
# benchmarks fails it. The real-clock downloads over TCP and serial ports,
# which the pty download covers, and the trees the suite builds itself
# (this one and the manual's worked example among them) are left out.
#   tests/second_package/build_and_test.sh SOURCE_DIR BUILD_DIR IMAGE_GEN
set -e
source_dir=$1 build_dir=$2 image_gen=$3
# A package the same as the last one is left as it was, so that the tree is
# not built afresh.
rm -rf "$build_dir/package.new"
"$image_gen" --out "$build_dir/package.new" --second
if diff -r "$build_dir/package.new" "$build_dir/package" >/dev/null 2>&1; then
  rm -rf "$build_dir/package.new"
else
  rm -rf "$build_dir/package" && mv "$build_dir/package.new" "$build_dir/package"
fi
cmake -S "$source_dir" -B "$build_dir/tree" -DFWX_FIRMWARE="$build_dir/package" >/dev/null
# At a lower priority: the suite's real-clock runs go on beside this build
# and must keep to the wall clock.
nice -n 10 cmake --build "$build_dir/tree" -j6 >/dev/null
ctest --test-dir "$build_dir/tree" -j4 --output-on-failure \
  -E '^(second_package_build_and_test|manual_firmware_example_builds_and_flashes|clang_build_and_test|programs_build_without_test_libraries|fuzzers_build_and_run_briefly|host_real_line_download_(Tcp|SerialPorts)|host_remote_line_download_.*)$'
