#!/bin/sh
# Builds the web page in an emscripten tree of its own, with the build tools
# of a native tree and the firmware package that tree took:
#   build_page.sh SOURCE NATIVE_BUILD PAGE_TREE PACKAGE_FOLDER
# The page is then in PAGE_TREE/web. Exit code 77: no emscripten here.
set -e
source=$1 native=$2 tree=$3 package=$4
if ! command -v emcmake >/dev/null 2>&1; then
  echo "no emcmake: install Debian's emscripten to build the web page" >&2
  exit 77
fi
generator=
if [ ! -f "$tree/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator="-G Ninja"
fi
# shellcheck disable=SC2086
emcmake cmake -S "$source" -B "$tree" $generator -DFWX_HOST_TOOLS="$native" -DFWX_FIRMWARE="$package" >/dev/null
cmake --build "$tree" --parallel 4
