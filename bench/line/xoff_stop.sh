#!/bin/sh
# Bytes fwx still sends after an XOFF over a pty on the real clock: fwx to
# bench_xoff_stop to fwx-modem (flow=off, so only the injected XOFFs stop it).
# Usage: xoff_stop.sh BUILD_DIR [BIT_RATE]
set -eu
build=$(cd "$1" && pwd)
rate=${2:-115200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/fwx-modem" --pty "$work/modem" --scenario flow=off > "$work/modem.out" 2>&1 &
while [ ! -e "$work/modem" ]; do sleep 0.05; done
"$build/bench_xoff_stop" "$work/fwx" "$work/modem" > "$work/stops.out" 2>&1 &
stops=$!
while [ ! -e "$work/fwx" ]; do sleep 0.05; done
(cd "$work" && FWX_LINE="$work/fwx" "$build/fwx" /q "/b=$rate" > fwx.out 2>&1) || true
wait "$stops" || true
wait || true
cat "$work/fwx.out" "$work/modem.out"
cat "$work/stops.out"
