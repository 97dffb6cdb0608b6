#!/bin/sh
# Host instructions of one whole download in virtual time against the
# built-in modem, counted by callgrind: per image byte, and the share spent
# under wait_pass (the emulated machine's passes). bench_line prints the wall
# time of the same download.
# Usage: virtual_instructions.sh BUILD_DIR [BIT_RATE]
set -eu
build=$(cd "$1" && pwd)
rate=${2:-57600}
command -v valgrind > /dev/null || { echo "valgrind is not installed: instruction count skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=$build/firmware-data
bytes=$(($(wc -c < "$images/loader.img") + $(wc -c < "$images/modemcode.img")))
(cd "$work" && FWX_CLOCK=virtual valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  "$build/fwx" /q "/b=$rate" > fwx.out 2> valgrind.out) || { cat "$work/fwx.out"; exit 1; }
# The caller tree: each function's callers ("<" lines, inclusive cost of
# their calls) above its own line ("*").
callgrind_annotate --inclusive=yes --tree=caller --auto=no "$work/callgrind.out" | tr -d , |
  awk -v bytes="$bytes" -v rate="$rate" '
  /PROGRAM TOTALS/ { total = $1 }
  / < / { callers[++n] = $0; cost[n] = $1; next }
  # wait_pass runs one pass of the machine. Inlined (link-time optimization)
  # it is gone, and the pass is counted where the core calls it, not where
  # the exit drains the UARTs (run_for). Without debug information (Release)
  # the file is "???".
  / \* +[^ ]*:wait_pass\(\) / { if (!under) under = $1 }
  / \* +[^ ]*:pc::Machine::pass\(/ && !pass {
    for (i = 1; i <= n; ++i)
      if (callers[i] !~ /Machine::run_for|let_uarts_drain|Machine::pass\(/) pass += cost[i]
  }
  / \* / { n = 0 }
  END {
    if (!under) under = pass
    printf "virtual download at %d bit/s: %d instructions, %d image bytes, %.0f instructions per image byte\n",
           rate, total, bytes, total / bytes
    printf "under wait_pass: %d instructions, %.1f %% of all\n", under, 100 * under / total
  }'
