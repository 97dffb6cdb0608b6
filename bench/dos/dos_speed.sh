#!/bin/sh
# FWX.EXE on slow PCs: DOSBox at fixed cycle counts (about N instructions per
# millisecond). For each N, the start-up image check (STARTS runs of FWX /x,
# which stops at its option error, minus STARTS runs of VER, per start) and
# the modem-code phase of FWX /q /b=115200 over a pty to fwx-modem with
# flow=off; efficiency is the line time of its bytes over that phase, from
# the first to the last image byte in the modem's wire trace. A run that
# fails prints its exit codes (FWX.EXE, fwx-modem, DOSBox), and its folder
# is kept.
# Usage: dos_speed.sh BUILD_DIR [CYCLES...]     STARTS=10 by default
set -eu
build=$(cd "$1" && pwd)
shift
cycles=${*:-3000 2000 1500 1000 800}
starts=${STARTS:-10}
dosbox=$(command -v dosbox) || { echo "dosbox is not installed: DOS benchmark skipped"; exit 0; }

work=$(mktemp -d)
modem=
failed=
cleanup() {
  [ -n "$modem" ] && kill "$modem" 2>/dev/null
  if [ -n "$failed" ]; then echo "the failed runs' folders are kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
mkdir -p "$work/c" "$work/home"
cp "$build/FWX.EXE" "$work/c/"
# CALL ERRLEVEL.BAT FILE appends the errorlevel to FILE. DOSBox opens a
# line's output file even when its IF fails, hence >>.
level=0
while [ "$level" -lt 255 ]; do
  echo "IF ERRORLEVEL $level IF NOT ERRORLEVEL $((level + 1)) ECHO $level>> %1"
  level=$((level + 1))
done | { echo '@ECHO OFF'; cat; echo 'IF ERRORLEVEL 255 ECHO 255>> %1'; } | sed 's/$/\r/' > "$work/c/ERRLEVEL.BAT"

# run_dosbox CYCLES SERIAL2 RUN_DIR < BATCH_LINES: wall seconds of one
# headless DOSBox running the lines, killed after 15 minutes; its log and
# exit code go to RUN_DIR.
run_dosbox() {
  n=$1 com2=$2 run=$3
  mkdir -p "$run"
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
  code=0
  env -i HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PATH=/usr/bin:/bin \
    timeout 900 "$dosbox" -conf "$work/dosbox.conf" -exit > "$run/dosbox.log" 2>&1 || code=$?
  echo "$(date +%s.%N) - $start" | bc
  echo "$code" > "$run/dosbox.code"
}

# check_run RUN_DIR WHAT EXPECTED_FWX_CODE: a run that failed (DOSBox, FWX.EXE
# or, for a download, fwx-modem or its flash) says so with every exit code
# and keeps its folder; any other is removed.
check_run() {
  run=$1 what=$2 expected=$3
  fwx_code=$(tr -d '\r' < "$run/RC.TXT" 2>/dev/null | tail -1)
  dosbox_code=$(cat "$run/dosbox.code")
  ok=yes
  [ "$dosbox_code" = 0 ] && [ "$fwx_code" = "$expected" ] || ok=
  modem_code=-
  if [ -e "$run/modem.code" ]; then
    modem_code=$(cat "$run/modem.code")
    [ "$modem_code" = 0 ] && [ "$(cut -d' ' -f3 "$run/result")" = yes ] || ok=
  fi
  if [ -n "$ok" ]; then
    rm -rf "$run"
    return
  fi
  failed=yes
  echo "$what failed: FWX.EXE exit code ${fwx_code:-none}, fwx-modem $modem_code," \
    "DOSBox $dosbox_code (124: stopped after 15 min); kept: $run" >&2
}

# repeat COUNT LINE: the line COUNT times.
repeat() {
  i=0
  while [ "$i" -lt "$1" ]; do printf '%s\n' "$2"; i=$((i + 1)); done
}

# starts_of CYCLES BATCH_LINE NAME: wall seconds of STARTS runs of the line,
# in the run folder CYCLES.NAME.
starts_of() {
  run=$work/$1.$3
  seconds=$({ repeat "$starts" "$2"; echo "CALL ERRLEVEL.BAT RC.TXT"; } | run_dosbox "$1" disabled "$run")
  mv "$work/c/RC.TXT" "$run/" 2>/dev/null || true
  echo "$seconds"
}

# download CYCLES: one quiet download; its folder's `result` holds
# "PHASE_SECONDS EFFICIENCY VERIFIED".
# The modem code is the longest stretch of bytes to the modem in its trace
# (flow=off: nothing comes back while it streams); a trace line is stamped
# when its first byte has arrived, so the stretch from the first line to the
# last carries the bytes of all lines but the last.
download() {
  run=$work/$1.download
  mkdir -p "$run"
  rm -f "$work/line"
  "$build/fwx-modem" --pty "$work/line" --scenario flow=off --trace "$run/modem.trace" > "$run/modem.out" 2>&1 &
  modem=$!
  while ! grep -q -- '-> /dev/' "$run/modem.out" 2>/dev/null; do sleep 0.05; done
  pts=$(sed -n 's|.*-> /dev/||p' "$run/modem.out")
  printf 'FWX /q /b=115200 > OUT.TXT\nCALL ERRLEVEL.BAT RC.TXT\n' |
    run_dosbox "$1" "directserial realport:$pts rxdelay:10000" "$run" > /dev/null
  mv "$work/c/OUT.TXT" "$work/c/RC.TXT" "$run/" 2>/dev/null || true
  # The modem ends once DOSBox drops the line; one that does not is stopped.
  i=0
  while kill -0 "$modem" 2>/dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill "$modem" 2>/dev/null || true
  code=0
  wait "$modem" 2>/dev/null || code=$?
  echo "$code" > "$run/modem.code"
  modem=
  { cat "$run/modem.trace" 2>/dev/null; echo "end"; } | awk -v rate=115200 -v report="$run/modem.out" '
    /^ *[0-9]+\.[0-9]+ > / {
      stamp = $1
      rest = $0
      sub(/^ *[0-9]+\.[0-9]+ > +[0-9]+/, "", rest)
      match(rest, /^( [0-9A-F][0-9A-F])+/)
      if (!run) first = stamp
      run += RLENGTH / 3
      last = stamp
      last_count = RLENGTH / 3
      next
    }
    /^ *[0-9]+\.[0-9]+ \* / { next }
    {
      if (run > longest) { longest = run; from = first; to = last; tail = last_count }
      run = 0
    }
    END {
      while ((getline line < report) > 0)
        if (line ~ /flash holds exactly the carried modem code/) ok = "yes"
      if (!longest || to <= from) { print "- - no"; exit }
      printf "%.3f %.4f %s\n", to - from, (longest - tail) * 10 / rate / (to - from), ok ? ok : "no"
    }' > "$run/result"
}

echo "FWX.EXE in $("$dosbox" -version 2>/dev/null | sed -n 's/^DOSBox version \([^,]*\).*/\1/p' | head -1)," \
  "image check over $starts starts, modem code at 115200 bit/s with flow=off"
printf '%12s %16s %16s %11s %9s\n' "cycles" "image check s" "modem code s" "efficiency" "verified"
for n in $cycles; do
  with_check=$(starts_of "$n" "FWX /x > NUL" check)
  check_run "$work/$n.check" "cycles=$n, FWX /x" 4
  without=$(starts_of "$n" "VER > NUL" ver)
  check_run "$work/$n.ver" "cycles=$n, VER" 0
  check=$(echo "($with_check - $without) / $starts" | bc -l)
  download "$n"
  set -- $(cat "$work/$n.download/result")
  check_run "$work/$n.download" "cycles=$n, the download" 0
  printf '%12s %16.3f %16s %11s %9s\n' "$n" "$check" "$1" "$2" "$3"
done
