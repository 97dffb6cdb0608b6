#!/bin/sh
# System calls of one whole download over a pty on the real clock, fwx to
# fwx-modem (flow=off), each program counted by strace -c -f: calls per image
# byte, and the busiest calls.
# Usage: pty_syscalls.sh BUILD_DIR [BIT_RATE]
set -eu
build=$(cd "$1" && pwd)
rate=${2:-115200}
command -v strace > /dev/null || { echo "strace is not installed: system call count skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strace -c -f -o "$work/modem.calls" "$build/fwx-modem" --pty "$work/line" --scenario flow=off \
  > "$work/modem.out" 2>&1 &
modem=$!
while [ ! -e "$work/line" ]; do sleep 0.05; done
(cd "$work" && FWX_LINE="$work/line" strace -c -f -o "$work/fwx.calls" "$build/fwx" /q "/b=$rate" \
  > fwx.out 2>&1) || true
wait "$modem" || true
cat "$work/modem.out"
bytes=$(awk '/^loader:/ { n += $2 } /^modem code:/ { n += $3 } END { print n + 0 }' "$work/modem.out")
[ "$bytes" -gt 0 ] || { echo "no image bytes reached the modem"; exit 1; }
for program in fwx fwx-modem; do
  file=$work/$( [ "$program" = fwx ] && echo fwx || echo modem ).calls
  # strace -c: "% time seconds usecs/call calls errors syscall", then "total".
  awk -v program="$program" -v bytes="$bytes" '
    $NF == "total" { total = $4 }
    $1 ~ /^[0-9.]+$/ && $NF != "total" { calls[$NF] = $4 }
    END {
      printf "%s: %d system calls, %.3f per image byte (%d image bytes);", program, total, total / bytes, bytes
      n = 0
      for (c in calls) order[++n] = c
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j)
        if (calls[order[j]] > calls[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
      for (i = 1; i <= n && i <= 4; ++i) printf " %s %d", order[i], calls[order[i]]
      printf "\n"
    }' "$file"
done
