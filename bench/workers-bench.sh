#!/usr/bin/env bash
# Several workers against fio's numjobs: 4 KiB direct at queue depth 32 with
# 1, 2 and 4 workers (each its own 256 MiB file and queue), fio with as many
# jobs, each its own file, 31 requests in flight per job as ours keeps. The
# aggregate of both is all bytes over the longest job's time.
#   bench/workers-bench.sh [BUILD_DIR]
# BENCH_WORKER_PAIRS=N (default 3) pairs per worker count; the pairs take
# turns at which tool runs first, since a run leaves the disk busier for
# the next.
set -euo pipefail

BUILD=${1:-build}
RUNNER="$BUILD/bench/tarnwick-runner"
PAIRS=${BENCH_WORKER_PAIRS:-3}
RUNTIME=4
[ -x "$RUNNER" ] || { echo "workers-bench: $RUNNER is missing; build first (make build)" >&2; exit 1; }
command -v fio >/dev/null || { echo "workers-bench: fio is missing (make deps installs it)" >&2; exit 1; }
command -v jq >/dev/null || { echo "workers-bench: jq is missing" >&2; exit 1; }
[[ $PAIRS =~ ^[1-9][0-9]*$ ]] || { echo "workers-bench: BENCH_WORKER_PAIRS must be a positive number" >&2; exit 1; }

TARGET="$BUILD/bench-workers"
RESULTS=$(mktemp -d)
rm -rf "$TARGET"
mkdir -p "$TARGET"
trap 'rm -rf "$TARGET" "$RESULTS"' EXIT
trap 'exit 130' INT TERM

ours() {   # WORKERS -> "WRITE_BPS READ_BPS"
  "$RUNNER" --target "$TARGET" --sizes 4KiB --file 256MiB --qd 32 --direct --workers "$1" --machine 2>/dev/null |
    awk '$1 == "rate" { print $3, $5 }'
}

# --zero_buffers: ours writes zeros (the default pattern without
# verification), and fio random data by default. This disk reads blocks of
# zeros back about 7 % slower than blocks of random data (fio against fio,
# four interleaved pairs), so the two must write the same data for their
# reads to be compared.
fio_job() {   # JOBS NAME RW BS [fio options]
  local jobs=$1 name=$2 rw=$3 bs=$4
  shift 4
  fio --output-format=json --directory="$TARGET" --filename_format='fio.$jobnum.tst' --size=268435456 --direct=1 \
      --ioengine=io_uring --iodepth=31 --invalidate=0 --fallocate=truncate --iomem_align=2m --zero_buffers \
      --numjobs="$jobs" \
      --group_reporting --name="$name" --rw="$rw" --bs="$bs" "$@" 2>/dev/null
}
fio_rates() {   # JOBS -> "WRITE_BPS READ_BPS"; each job's file filled first, as ours are
  local w r
  rm -f "$TARGET"/fio.*
  if fio_job "$1" fill write 67108864 >/dev/null &&
     w=$(fio_job "$1" t write 4096 --time_based --runtime="$RUNTIME" | jq -r '.jobs[0].write.bw_bytes') &&
     r=$(fio_job "$1" t read 4096 --time_based --runtime="$RUNTIME" | jq -r '.jobs[0].read.bw_bytes'); then
    echo "$w $r"
  fi
  rm -f "$TARGET"/fio.*
}

for pair in $(seq "$PAIRS"); do
  echo "workers-bench: pair $pair of $PAIRS" >&2
  for n in 1 2 4; do
    if [ $((pair % 2)) = 1 ]; then o=$(ours "$n" || true); f=$(fio_rates "$n" || true)
    else f=$(fio_rates "$n" || true); o=$(ours "$n" || true); fi
    if [ -n "$o" ] && [ -n "$f" ]; then
      echo "$o" >>"$RESULTS/$n.ours"
      echo "$f" >>"$RESULTS/$n.fio"
    else
      echo "workers-bench: pair $pair with $n workers failed (tarnwick: '$o', fio: '$f'); left out" >&2
    fi
  done
done

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
echo
echo "workers: 4 KiB direct QD 32, a 256 MiB file each, tarnwick workers against fio numjobs, $PAIRS pairs, medians;"
echo "ratio = tarnwick / fio per pair (goal: at least 1.0), its range beside it"
for n in 1 2 4; do
  if [ ! -s "$RESULTS/$n.ours" ]; then
    printf '  %d worker(s): FAILED (no pair measured)\n' "$n"
    continue
  fi
  for col in 1 2; do
    dir=$([ $col = 1 ] && echo write || echo read)
    o=$(awk -v c=$col '{ print $c }' "$RESULTS/$n.ours" | median)
    f=$(awk -v c=$col '{ print $c }' "$RESULTS/$n.fio" | median)
    ratios=$(paste -d' ' <(awk -v c=$col '{ print $c }' "$RESULTS/$n.ours") \
                         <(awk -v c=$col '{ print $c }' "$RESULTS/$n.fio") | awk '$2 > 0 { print $1 / $2 }')
    r=$(echo "$ratios" | median)
    rr=$(echo "$ratios" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
    awk -v n="$n" -v d="$dir" -v o="$o" -v f="$f" -v r="$r" -v rr="$rr" 'BEGIN {
      printf "  %d worker%s %-5s tarnwick %8.1f MB/s, fio %8.1f MB/s, ratio %.2f (%s)\n",
             n, (n == 1 ? " " : "s"), d, o / 1e6, f / 1e6, r, rr }'
  done
done
