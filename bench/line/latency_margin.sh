#!/bin/sh
# The largest one-way latency (each way, through bench_latency_relay on
# 127.0.0.1) at which a whole download still holds, per bit rate: for
# rfc2217: to ser2net's telnet(rfc2217) accepter in front of fwx-modem --pty,
# and for tcp: to fwx-modem --listen. Latencies are tried upwards; the first
# that fails ends a row. A whole download at 9600 bit/s takes about 6 min.
# Usage: latency_margin.sh BUILD_DIR [RATES] [LATENCIES_MS] [LINES]
set -eu
build=$(cd "$1" && pwd)
rates=${2:-"115200 57600 9600"}
latencies=${3:-"0 10 20 25 30 40 60 100"}
lines=${4:-"rfc2217 tcp"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A free port on 127.0.0.1 (the relay's own listener picks one for fwx).
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# One download; prints fwx's exit code.
trial() {
  line=$1 rate=$2 ms=$3
  rm -f "$work/modem"
  if [ "$line" = rfc2217 ]; then
    "$build/fwx-modem" --pty "$work/modem" > "$work/modem.out" 2>&1 &
    modem=$!
    while [ ! -e "$work/modem" ]; do sleep 0.05; done
    port=$(free_port)
    printf 'connection: &modem\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
      "$port" "$work/modem" > "$work/ser2net.yaml"
    ser2net -n -d -u -P "$work/ser2net.pid" -c "$work/ser2net.yaml" > "$work/ser2net.log" 2>&1 &
    server=$!
    sleep 0.5
  else
    "$build/fwx-modem" --listen 127.0.0.1:0 > "$work/modem.out" 2>&1 &
    modem=$!
    server=
    while ! grep -q listening "$work/modem.out" 2>/dev/null; do sleep 0.05; done
    port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/modem.out" | head -1)
  fi
  rm -f "$work/relay.port"
  "$build/bench_latency_relay" "$port" "$ms" > "$work/relay.port" &
  relay=$!
  while [ ! -s "$work/relay.port" ]; do sleep 0.05; done
  code=0
  FWX_LINE="$line:127.0.0.1:$(cat "$work/relay.port")" "$build/fwx" /q "/b=$rate" > "$work/fwx.out" 2>&1 || code=$?
  # The relay ends with the connection, after the last bytes' latency.
  sleep 1
  kill "$relay" 2>/dev/null || true
  wait "$relay" 2>/dev/null || true
  [ -z "$server" ] || { kill "$server"; wait "$server" || true; }
  wait "$modem" || true
  verified=no
  grep -q "flash holds exactly the carried modem code" "$work/modem.out" && verified=yes
  echo "$code $verified"
}

printf '%-8s %7s %12s  %s\n' line rate "holds at ms" "first failure"
for line in $lines; do
  for rate in $rates; do
    held=none failure=none
    for ms in $latencies; do
      result=$(trial "$line" "$rate" "$ms")
      if [ "$result" = "0 yes" ]; then held=$ms; else failure="$ms ms: exit ${result% *}"; break; fi
    done
    printf '%-8s %7s %12s  %s\n' "$line" "$rate" "$held" "$failure"
  done
done
