#!/usr/bin/env bash
# How long a stopped run takes on a slow target: an unattended run of the
# program on the fault file system (tests/faultfs/faultfs.py), slowed once
# its test file is filled, gets SIGTERM (what Cancel does in the window) three
# seconds into measuring; or, slowed from the start, two seconds into the
# fill of a 256 MiB test file (which would take the better part of a minute).
# Prints the time until the run log says it stopped (the results are saved
# right after) and until the process has ended.
#   bench/cancel-time.sh [BUILD_DIR]
set -uo pipefail

BUILD=${1:-build}
BIN="$BUILD/app/tarnwick"
FAULTFS="$(cd "$(dirname "$0")/.." && pwd)/tests/faultfs/faultfs.py"
[ -x "$BIN" ] || { echo "cancel-time: $BIN is missing; build first (make build)" >&2; exit 1; }
if [ ! -w /dev/fuse ] || ! /usr/bin/python3 -c "import fusepy" 2>/dev/null; then
  echo "cancel-time: skipped, no FUSE here (/dev/fuse and Debian's python3-fusepy are needed)"
  exit 0
fi

now() { date +%s.%N; }

# one SIZE QD DELAY_MS DIRECT [fill]
one() {
  local size=$1 qd=$2 delay=$3 direct=$4 during=${5:-}
  # The file: one request of the size, but never below the smallest size
  # the File Size list offers.
  local filesize=$size
  [ "$filesize" -lt 65536 ] && filesize=65536
  local w; w=$(mktemp -d)
  mkdir -p "$w/back" "$w/mnt" "$w/run"
  if [ "$during" = fill ]; then
    filesize=268435456
    printf 'match=benchtst\ndelay_ms=%s\n' "$delay" >"$w/control"
  fi
  /usr/bin/python3 "$FAULTFS" "$w/back" "$w/mnt" "$w/control" >/dev/null 2>&1 &
  local fs=$!
  for _ in $(seq 100); do mountpoint -q "$w/mnt" && break; sleep 0.05; done
  cat >"$w/run/t.bmk" <<BMK
<?xml version="1.0" encoding="utf-8"?>
<benchmark>
  <drive>$w/mnt</drive>
  <description>cancel time</description>
  <verifydata>false</verifydata>
  <directio>$direct</directio>
  <bypasswritecache>false</bypasswritecache>
  <continuousio>false</continuousio>
  <ioruntime>30</ioruntime>
  <queuedepth>$qd</queuedepth>
  <pattern>0</pattern>
  <iosize1>$size</iosize1>
  <iosize2>$size</iosize2>
  <filesize>$filesize</filesize>
  <rates/>
</benchmark>
BMK
  (cd "$w/run" && QT_QPA_PLATFORM=offscreen exec "$OLDPWD/$BIN" -f t.bmk -x >/dev/null 2>&1) &
  local pid=$!
  if [ "$during" = fill ]; then
    sleep 2                                 # into the slow fill
  else
    sleep 2                                 # the fill, served at full speed
    echo "delay_ms=$delay" >"$w/control"
    sleep 3
  fi
  local t0 tl="" t1
  t0=$(now)
  kill -TERM $pid
  for _ in $(seq 15000); do
    [ -z "$tl" ] && grep -q "stopped by user" "$w/run/t.log" 2>/dev/null && tl=$(now)
    kill -0 $pid 2>/dev/null || break
    sleep 0.02
  done
  t1=$(now)
  wait $pid 2>/dev/null
  [ -z "$tl" ] && tl=$t1
  echo >"$w/control"
  kill $fs 2>/dev/null; wait $fs 2>/dev/null
  rm -rf "$w"
  local label="$((size >> 10)) KiB"; [ "$size" -ge 1048576 ] && label="$((size >> 20)) MiB"
  [ "$direct" = true ] && label="$label direct" || label="$label buffered"
  [ "$during" = fill ] && label="fill, $label"
  awk -v l="$label" -v q="$qd" -v d="$delay" -v a="$(echo "$tl - $t0" | bc)" -v b="$(echo "$t1 - $t0" | bc)" \
    'BEGIN { printf "%-20s QD %-4s %4d ms/part %10.2f s %10.2f s\n", l, q, d, a, b }'
}

printf '%-20s %-7s %12s %12s %12s\n' "transfer" "depth" "slowness" "to stopped" "to exit"
one 4096 256 200 true
one 1048576 256 20 false
one 1048576 2 200 false
one 67108864 256 20 false
one 67108864 256 20 true
# Depth 1 is synchronous: the request in hand (512 parts) completes first.
one 67108864 1 20 false
# A stop during the fill: the next piece of 1 MiB at depth 1, at once above.
one 4096 1 20 false fill
one 4096 32 20 false fill
one 4096 1 20 true fill
