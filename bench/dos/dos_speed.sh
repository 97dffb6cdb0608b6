#!/bin/sh
# FWX.EXE on slow PCs: DOSBox at fixed cycle counts (about N instructions per
# millisecond). For each N, the start-up image check (STARTS runs of FWX /x,
# which stops at its option error, minus STARTS runs of VER, per start) and
# the modem-code phase of FWX /q /b=115200 over a pty to fwx-modem with
# flow=off, as the modem timed it; efficiency is the line time of its bytes
# over that phase.
# Usage: dos_speed.sh BUILD_DIR [CYCLES...]     STARTS=10 by default
set -eu
build=$(cd "$1" && pwd)
shift
cycles=${*:-3000 2000 1500 1000 800}
starts=${STARTS:-10}
dosbox=$(command -v dosbox) || { echo "dosbox is not installed: DOS benchmark skipped"; exit 0; }

work=$(mktemp -d)
modem=
cleanup() {
  [ -n "$modem" ] && kill "$modem" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/c" "$work/home"
cp "$build/FWX.EXE" "$work/c/"

# run_dosbox CYCLES SERIAL2 < BATCH_LINES: wall seconds of one headless DOSBox
# running the lines, killed after 15 minutes.
run_dosbox() {
  n=$1 com2=$2
  { echo '@ECHO OFF'; cat; } | sed 's/$/\r/' > "$work/c/RUN.BAT"
  cat > "$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
[dosbox]
memsize=16
[cpu]
core=normal
cputype=386
cycles=fixed $n
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=$com2
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[autoexec]
mount c "$work/c"
c:
call RUN.BAT
exit
CONF
  start=$(date +%s.%N)
  env -i HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PATH=/usr/bin:/bin \
    timeout 900 "$dosbox" -conf "$work/dosbox.conf" -exit > "$work/dosbox.log" 2>&1 || echo "DOSBox failed or timed out" >&2
  echo "$(date +%s.%N) - $start" | bc
}

# repeat COUNT LINE: the line COUNT times.
repeat() {
  i=0
  while [ "$i" -lt "$1" ]; do printf '%s\n' "$2"; i=$((i + 1)); done
}

# download CYCLES: "PHASE_SECONDS EFFICIENCY VERIFIED" of one quiet download.
download() {
  rm -f "$work/line" "$work/modem.out"
  "$build/fwx-modem" --pty "$work/line" --scenario flow=off > "$work/modem.out" 2>&1 &
  modem=$!
  while ! grep -q -- '-> /dev/' "$work/modem.out" 2>/dev/null; do sleep 0.05; done
  pts=$(sed -n 's|.*-> /dev/||p' "$work/modem.out")
  echo "FWX /q /b=115200 > OUT.TXT" | run_dosbox "$1" "directserial realport:$pts rxdelay:10000" > /dev/null
  # The modem ends once DOSBox drops the line; one that does not is stopped.
  i=0
  while kill -0 "$modem" 2>/dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill "$modem" 2>/dev/null || true
  wait "$modem" 2>/dev/null || true
  modem=
  awk '/^modem code:/ { bytes = $3; seconds = $6 }
       /flash holds exactly the carried modem code/ { ok = "yes" }
       END {
         if (!seconds) { print "- - no"; exit }
         printf "%.1f %.3f %s\n", seconds, bytes * 10 / 115200 / seconds, ok ? ok : "no"
       }' "$work/modem.out"
}

echo "FWX.EXE in $("$dosbox" -version 2>/dev/null | sed -n 's/^DOSBox version \([^,]*\).*/\1/p' | head -1)," \
  "image check over $starts starts, modem code at 115200 bit/s with flow=off"
printf '%12s %16s %16s %11s %9s\n' "cycles" "image check s" "modem code s" "efficiency" "verified"
for n in $cycles; do
  with_check=$(repeat "$starts" "FWX /x > NUL" | run_dosbox "$n" disabled)
  without=$(repeat "$starts" "VER > NUL" | run_dosbox "$n" disabled)
  check=$(echo "($with_check - $without) / $starts" | bc -l)
  download "$n" > "$work/download"
  set -- $(cat "$work/download")
  printf '%12s %16.2f %16s %11s %9s\n' "$n" "$check" "$1" "$2" "$3"
done
