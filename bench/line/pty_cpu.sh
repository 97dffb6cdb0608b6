#!/bin/sh
# fwx's CPU time for one whole download over a pty on the real clock, to
# fwx-modem at its defaults: user+sys seconds and context switches
# (voluntary+involuntary) of fwx, median of RUNS runs. Each run must end
# with the modem's flash verified, or the figure would be of a failure.
# Usage: pty_cpu.sh BUILD_DIR [BIT_RATE] [RUNS]
set -eu
build=$(cd "$1" && pwd)
rate=${2:-115200}
runs=${3:-5}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed: CPU time skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=0
while [ "$run" -lt "$runs" ]; do
  run=$((run + 1))
  dir=$work/$run
  mkdir "$dir"
  "$build/fwx-modem" --pty "$dir/line" > "$dir/modem.out" 2>&1 &
  modem=$!
  while [ ! -e "$dir/line" ]; do sleep 0.05; done
  (cd "$dir" && FWX_LINE="$dir/line" /usr/bin/time -o "$dir/usage" -f "%U %S %w %c" \
    "$build/fwx" /q "/b=$rate" > fwx.out 2>&1) || true
  verified=0
  wait "$modem" || verified=$?
  [ "$verified" = 0 ] || { echo "run $run: the modem did not verify its flash"; cat "$dir/modem.out"; exit 1; }
  read -r user sys voluntary involuntary < "$dir/usage"
  echo "$user $sys $voluntary $involuntary" >> "$work/figures"
  printf "run %d: user %s s, sys %s s, context switches %d voluntary + %d involuntary\n" \
    "$run" "$user" "$sys" "$voluntary" "$involuntary"
done
# The median of each figure apart.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu=$(awk '{ print $1 + $2 }' "$work/figures" | median)
switches=$(awk '{ print $3 + $4 }' "$work/figures" | median)
echo "fwx at $rate bit/s over a pty: median of $runs runs: $cpu s CPU (user+sys), $switches context switches"
