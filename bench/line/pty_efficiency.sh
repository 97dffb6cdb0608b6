#!/bin/sh
# Whole downloads over a pty on the real clock, each fwx to its own fwx-modem,
# with the modem's flow control on (its default) and off (flow=off: only the
# downloader's own pacing and cost are measured).
# Efficiency: modem-code bytes x 10 / bit rate / time from the first to the
# last modem-code byte, read from fwx-modem's trace (microseconds). CPU and
# voluntary context switches of each program come from GNU time; % of a core
# is CPU over the download's wall time.
# First one download alone, then N side by side for each N given (unless
# given: 17 a core, 255 on 15 cores), so a list of N shows the knee. Every
# download must verify, however loaded the machine: the exit codes of those
# that did not are printed and their work folders (traces, outputs) kept.
# A run whose modem said its own lateness overran its buffer is counted
# apart: a real modem never stalls. A failed run also shows the cause fwx
# reported and whether fwx itself fell a tick (55 ms) or more behind the
# wall clock, as a stalled PC would miss the rate probe's echo.
# Usage: pty_efficiency.sh BUILD_DIR [BIT_RATE] [N...]     FLOWS="on off" by default
set -eu
build=$(cd "$1" && pwd)
rate=${2:-115200}
[ $# -ge 2 ] && shift 2 || shift $#
cores=$(nproc)
sizes=${*:-$((17 * cores))}
flows=${FLOWS:-on off}
[ -x /usr/bin/time ] || { echo "GNU time is not installed: pty benchmark skipped"; exit 0; }
work=$(mktemp -d)
# Only the folders of verified runs go; the rest are kept for a look.
trap 'for d in "$work"/*/; do [ -e "$d/verified" ] && rm -rf "$d"; done; rmdir "$work" 2>/dev/null || true' EXIT
clock="/usr/bin/time -f %U_%S_%w_%e"

# The modem code as fwx-modem's trace shows it: the bytes to the modem after
# the second phase's "erase complete" (22) up to the modem's next byte other
# than XON or XOFF. Prints "bytes seconds" from the first byte's stop bit to
# the last one's.
code_stream() {
  awk -v character="$(echo "10 / $rate" | bc -l)" '
    # The bytes of a burst line, in hex: between the rate and the two blanks
    # before the ASCII column.
    function bytes_of(line, hex) {
      sub(/^ *[0-9]+\.[0-9]+ [<>] +[0-9]+ /, "", line)
      return split(substr(line, 1, index(line "  ", "  ") - 1), hex, " ")
    }
    $2 == "<" {
      n = bytes_of($0, hex)
      for (i = 1; streaming && i <= n; i++)
        if (hex[i] != "11" && hex[i] != "13") streaming = 0
      if (phase == 2 && !streaming) done = 1
      # The status byte comes alone on its line.
      if (!done && n == 1 && hex[1] == "16" && ++phase == 2) streaming = 1
      next
    }
    $2 == ">" && streaming {
      n = bytes_of($0, hex)
      if (bytes == 0) first = $1
      last = $1 + (n - 1) * character
      bytes += n
    }
    END { printf "%d %.6f\n", bytes, bytes ? last - first : 0 }' "$1"
}

# pair DIR FLOW: one download; DIR/result holds "efficiency verified
# image_bytes wall fwx_cpu fwx_switches modem_cpu modem_switches
# modem_late fwx_exit modem_exit fwx_cause fwx_largest_lag".
pair() {
  d=$1
  scenario=$([ "$2" = off ] && echo flow=off || true)
  mkdir -p "$d"
  $clock -o "$d/modem.time" "$build/fwx-modem" --pty "$d/line" --trace "$d/modem.trace" \
    ${scenario:+--scenario "$scenario"} > "$d/modem.out" 2> "$d/modem.err" &
  modem=$!
  while [ ! -e "$d/line" ]; do sleep 0.05; done
  fwx_exit=0
  (cd "$d" && FWX_LINE="$d/line" FWX_REPORT="$d/report" FWX_TRACE="$d/fwx.trace" \
    $clock -o "$d/fwx.time" "$build/fwx" /q "/b=$rate" > "$d/fwx.out" 2> "$d/fwx.err") || fwx_exit=$?
  modem_exit=0
  wait "$modem" || modem_exit=$?
  # GNU time puts a line before its figures when the program fails.
  set -- $(tail -1 "$d/fwx.time" | tr _ ' ') $(tail -1 "$d/modem.time" | tr _ ' ') $(code_stream "$d/modem.trace")
  late=$(grep -c "own lateness" "$d/modem.err" || true)
  # From fwx's report: the cause of a failure ("null" when none) and its largest lag in seconds.
  cause=$(sed -n 's/.*"cause":"\{0,1\}\([a-z_]*\).*/\1/p' "$d/report" 2>/dev/null)
  lag=$(sed -n 's/.*"largest_lag":\([0-9.]*\).*/\1/p' "$d/report" 2>/dev/null)
  verified=$(grep -c "flash holds exactly the carried modem code" "$d/modem.out" || true)
  [ "$verified" = 1 ] && [ "$fwx_exit" = 0 ] && [ "$modem_exit" = 0 ] && touch "$d/verified"
  [ -e "$d/verified" ] || verified=0
  awk -v rate="$rate" -v wall="$4" -v bytes="$9" -v seconds="${10}" -v verified="$verified" \
    -v fwx="$(echo "$1 + $2" | bc) $3" -v modem="$(echo "$5 + $6" | bc) $7" \
    -v rest="$late $fwx_exit $modem_exit ${cause:-none} ${lag:-0}" '
    /^loader:/ { loader = $2 }
    END { printf "%.4f %d %d %s %s %s %s\n", (seconds > 0 ? bytes * 10 / rate / seconds : 0), verified,
          loader + bytes, wall, fwx, modem, rest }' "$d/modem.out" > "$d/result"
}

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for flow in $flows; do
  echo "flow control $flow"
  pair "$work/alone.$flow" "$flow"
  cat "$work/alone.$flow/modem.out"
  set -- $(cat "$work/alone.$flow/result")
  efficiency1=$1 fwx_cpu1=$5 modem_cpu1=$7
  fwx_switches1=$(echo "$6 / $3" | bc -l) modem_switches1=$(echo "$8 / $3" | bc -l)
  echo "one download at $rate bit/s: $3 image bytes in $4 s, modem-code efficiency $1, exit codes fwx ${10}, fwx-modem ${11}"
  printf '%10s %8s %12s %14s %22s\n' "" "CPU s" "% of a core" "vol. switches" "switches per image byte"
  printf '%10s %8.2f %12.1f %14d %22.3f\n' fwx "$5" "$(echo "100 * $5 / $4" | bc -l)" "$6" "$(echo "$6 / $3" | bc -l)"
  printf '%10s %8.2f %12.1f %14d %22.3f\n' fwx-modem "$7" "$(echo "100 * $7 / $4" | bc -l)" "$8" \
    "$(echo "$8 / $3" | bc -l)"

  for many in $sizes; do
    i=1
    while [ "$i" -le "$many" ]; do
      pair "$work/many$many.$flow.$i" "$flow" &
      i=$((i + 1))
    done
    wait
    load=$(cut -d' ' -f1 /proc/loadavg)
    results=$(ls "$work"/many$many.$flow.*/result)
    verified=$(cat $results | awk '{ n += $2 } END { print n }')
    late=$(cat $results | awk '$9 > 0 { n++ } END { print n + 0 }')
    # Efficiency of the verified runs; CPU and switches of all.
    efficiency=$(cat $results | awk '$2 { print $1 }' | median)
    worst=$(cat $results | awk '$2 { print $1 }' | sort -g | head -1)
    fwx_cpu=$(cat $results | awk '{ print $5 }' | median)
    modem_cpu=$(cat $results | awk '{ print $7 }' | median)
    fwx_share=$(cat $results | awk '{ print 100 * $5 / $4 }' | median)
    modem_share=$(cat $results | awk '{ print 100 * $7 / $4 }' | median)
    fwx_switches=$(cat $results | awk '{ print $6 / $3 }' | median)
    modem_switches=$(cat $results | awk '{ print $8 / $3 }' | median)
    echo "N = $many side by side ($cores cores, flow $flow): $verified of $many verified;" \
      "$late with the modem's own lateness; load average $load"
    # The failed runs by exit codes and cause, and the first few folders kept.
    cat $results | awk '!$2 { print "  not verified: exit codes fwx " $10 ", fwx-modem " $11 \
      ", cause " $12 ($9 > 0 ? ", the modem\047s own lateness" : "") \
      ($13 >= 0.055 ? ", fwx a tick or more behind" : "") }' | sort | uniq -c
    kept=$(for r in $results; do awk '!$2 { exit 1 }' "$r" || dirname "$r"; done)
    if [ -n "$kept" ]; then
      count=$(echo "$kept" | wc -l)
      echo "  kept: $(echo "$kept" | head -5 | tr '\n' ' ')$([ "$count" -le 5 ] || echo "and $((count - 5)) more in $work")"
    fi
    printf '  median modem-code efficiency %.4f (worst %.4f), %.3f of one alone\n' "${efficiency:-0}" \
      "${worst:-0}" "$(echo "${efficiency:-0} / $efficiency1" | bc -l)"
    printf '%10s %8s %12s %22s   medians; ratios to one alone\n' "" "CPU s" "% of a core" "switches per image byte"
    printf '%10s %8.2f %12.1f %22.3f   CPU %.2f, switches %.2f\n' fwx "$fwx_cpu" "$fwx_share" "$fwx_switches" \
      "$(echo "$fwx_cpu / $fwx_cpu1" | bc -l)" "$(echo "$fwx_switches / $fwx_switches1" | bc -l)"
    printf '%10s %8.2f %12.1f %22.3f   CPU %.2f, switches %.2f\n' fwx-modem "$modem_cpu" "$modem_share" \
      "$modem_switches" "$(echo "$modem_cpu / $modem_cpu1" | bc -l)" \
      "$(echo "$modem_switches / $modem_switches1" | bc -l)"
  done
done
