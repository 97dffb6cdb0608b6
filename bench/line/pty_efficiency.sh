#!/bin/sh
# Whole downloads over a pty on the real clock, each fwx to its own fwx-modem
# with flow=off, so only the downloader's own pacing and cost are measured.
# Efficiency: modem-code bytes x 10 / bit rate / seconds from the first to
# the last image byte, as fwx-modem measured them. CPU and voluntary context
# switches of each program come from GNU time; % of a core is CPU over the
# download's wall time.
# First one download alone, then N side by side for each N given (unless
# given: 17 a core, 255 on 15 cores), so a list of N shows the knee.
# Usage: pty_efficiency.sh BUILD_DIR [BIT_RATE] [N...]
set -eu
build=$(cd "$1" && pwd)
rate=${2:-115200}
[ $# -ge 2 ] && shift 2 || shift $#
cores=$(nproc)
sizes=${*:-$((17 * cores))}
[ -x /usr/bin/time ] || { echo "GNU time is not installed: pty benchmark skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clock="/usr/bin/time -f %U_%S_%w_%e"

# pair DIR: one download; DIR/result holds "efficiency verified image_bytes
# wall fwx_cpu fwx_switches modem_cpu modem_switches".
pair() {
  d=$1
  mkdir -p "$d"
  $clock -o "$d/modem.time" "$build/fwx-modem" --pty "$d/line" --scenario flow=off > "$d/modem.out" 2>&1 &
  modem=$!
  while [ ! -e "$d/line" ]; do sleep 0.05; done
  (cd "$d" && FWX_LINE="$d/line" $clock -o "$d/fwx.time" "$build/fwx" /q "/b=$rate" > "$d/fwx.out" 2>&1) || true
  wait "$modem" || true
  # GNU time puts a line before its figures when the program fails.
  set -- $(tail -1 "$d/fwx.time" | tr _ ' ') $(tail -1 "$d/modem.time" | tr _ ' ')
  awk -v rate="$rate" -v wall="$4" \
    -v fwx="$(echo "$1 + $2" | bc) $3" -v modem="$(echo "$5 + $6" | bc) $7" '
    /^loader:/ { bytes += $2 }
    /^modem code:/ { bytes += $3; efficiency = $3 * 10 / rate / $6 }
    /flash holds exactly the carried modem code/ { verified = 1 }
    END { printf "%.4f %d %d %s %s %s\n", efficiency, verified, bytes, wall, fwx, modem }' "$d/modem.out" > "$d/result"
}

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

pair "$work/alone"
cat "$work/alone/modem.out"
set -- $(cat "$work/alone/result")
efficiency1=$1 fwx_cpu1=$5 modem_cpu1=$7
fwx_switches1=$(echo "$6 / $3" | bc -l) modem_switches1=$(echo "$8 / $3" | bc -l)
echo "one download at $rate bit/s: $3 image bytes in $4 s, modem-code efficiency $1"
printf '%10s %8s %12s %14s %22s\n' "" "CPU s" "% of a core" "vol. switches" "switches per image byte"
printf '%10s %8.2f %12.1f %14d %22.3f\n' fwx "$5" "$(echo "100 * $5 / $4" | bc -l)" "$6" "$(echo "$6 / $3" | bc -l)"
printf '%10s %8.2f %12.1f %14d %22.3f\n' fwx-modem "$7" "$(echo "100 * $7 / $4" | bc -l)" "$8" \
  "$(echo "$8 / $3" | bc -l)"

for many in $sizes; do
  i=1
  while [ "$i" -le "$many" ]; do
    pair "$work/many$many.$i" &
    i=$((i + 1))
  done
  wait
  results=$(ls "$work"/many$many.*/result)
  verified=$(cat $results | awk '{ n += $2 } END { print n }')
  efficiency=$(cat $results | awk '{ print $1 }' | median)
  worst=$(cat $results | awk '{ print $1 }' | sort -g | head -1)
  fwx_cpu=$(cat $results | awk '{ print $5 }' | median)
  modem_cpu=$(cat $results | awk '{ print $7 }' | median)
  fwx_share=$(cat $results | awk '{ print 100 * $5 / $4 }' | median)
  modem_share=$(cat $results | awk '{ print 100 * $7 / $4 }' | median)
  fwx_switches=$(cat $results | awk '{ print $6 / $3 }' | median)
  modem_switches=$(cat $results | awk '{ print $8 / $3 }' | median)
  echo "N = $many side by side ($cores cores): $verified of $many verified"
  printf '  median modem-code efficiency %.4f (worst %.4f), %.3f of one alone\n' "$efficiency" "$worst" \
    "$(echo "$efficiency / $efficiency1" | bc -l)"
  printf '%10s %8s %12s %22s   medians; ratios to one alone\n' "" "CPU s" "% of a core" "switches per image byte"
  printf '%10s %8.2f %12.1f %22.3f   CPU %.2f, switches %.2f\n' fwx "$fwx_cpu" "$fwx_share" "$fwx_switches" \
    "$(echo "$fwx_cpu / $fwx_cpu1" | bc -l)" "$(echo "$fwx_switches / $fwx_switches1" | bc -l)"
  printf '%10s %8.2f %12.1f %22.3f   CPU %.2f, switches %.2f\n' fwx-modem "$modem_cpu" "$modem_share" \
    "$modem_switches" "$(echo "$modem_cpu / $modem_cpu1" | bc -l)" \
    "$(echo "$modem_switches / $modem_switches1" | bc -l)"
done
