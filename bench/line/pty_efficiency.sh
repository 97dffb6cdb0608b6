#!/bin/sh
# Line efficiency of the modem-code phase over a pty on the real clock:
# bytes x 10 / bit rate / seconds from the first to the last image byte, as
# fwx-modem measured them. The modem keeps up (flow=off), so only the
# downloader's own pacing is measured.
# Usage: pty_efficiency.sh BUILD_DIR [BIT_RATE]
set -eu
build=$(cd "$1" && pwd)
rate=${2:-115200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/fwx-modem" --pty "$work/line" --scenario flow=off > "$work/modem.out" 2>&1 &
modem=$!
while [ ! -e "$work/line" ]; do sleep 0.05; done
start=$(date +%s.%N)
(cd "$work" && FWX_LINE="$work/line" "$build/fwx" /q "/b=$rate" > "$work/fwx.out" 2>&1) || true
end=$(date +%s.%N)
wait "$modem" || true
cat "$work/modem.out"
awk -v rate="$rate" -v wall="$(echo "$end - $start" | bc)" '
  /^modem code:/ { bytes = $3; seconds = $6 }
  END {
    if (!seconds) { print "no modem-code phase measured"; exit 1 }
    line = bytes * 10 / rate
    printf "modem code at %d bit/s: %d bytes, line time %.3f s, phase %.3f s, efficiency %.4f\n", rate, bytes, line, seconds, line / seconds
    printf "whole run: %.2f s of wall time\n", wall
  }' "$work/modem.out"
