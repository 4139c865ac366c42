#!/usr/bin/env bash
# Runs the engine (tarnwick-runner) and fio on the same target with the same
# settings and prints, per case and direction, the median rate of each tool
# and the median of the per-pair ratios, then the system-call floor, the CPU
# each tool spends per request and the engine's peak resident memory.
#   bench/run-bench.sh [BUILD_DIR]
# BENCH_PAIRS=N (default 3): each case is measured N times, ours then fio,
# and the pairs go round all cases in turn, so a slow spell of the disk
# touches both tools of a pair and no case's pairs all at once.
set -euo pipefail

BUILD=${1:-build}
RUNNER="$BUILD/bench/tarnwick-runner"
FLOOR="$BUILD/bench/tarnwick-syscall-floor"
PAIRS=${BENCH_PAIRS:-3}
RUNTIME=4

[ -x "$RUNNER" ] || { echo "run-bench: $RUNNER is missing; build first (make build)" >&2; exit 1; }
[ -x "$FLOOR" ] || { echo "run-bench: $FLOOR is missing; build first (make build)" >&2; exit 1; }
command -v fio >/dev/null || { echo "run-bench: fio is missing (make deps installs it)" >&2; exit 1; }
command -v jq >/dev/null || { echo "run-bench: jq is missing" >&2; exit 1; }
[[ $PAIRS =~ ^[1-9][0-9]*$ ]] || { echo "run-bench: BENCH_PAIRS must be a positive number" >&2; exit 1; }

TARGET="$BUILD/bench-target"
RESULTS=$(mktemp -d)
rm -rf "$TARGET"
mkdir -p "$TARGET"
trap 'rm -rf "$TARGET" "$RESULTS"' EXIT

bytes_of() {   # 64KiB -> 65536
  local n=${1%%[KMG]iB}
  case $1 in
    *KiB) echo $((n << 10)) ;; *MiB) echo $((n << 20)) ;; *GiB) echo $((n << 30)) ;; *) echo "$1" ;;
  esac
}

# Every measurement leaves one line in its tool's file of the case:
#   WBPS WIOPS RBPS RIOPS WCPU RCPU WSHARE RSHARE RSS
# CPU in microseconds per request, shares in percent (-1: not measured),
# RSS the peak resident KiB (-1 for fio). A failed run leaves no line.

# ours SIZE FILE QD DIRECT SYNC
ours() {
  local args=(--target "$TARGET" --sizes "$1" --file "$2" --qd "$3" --machine)
  [ "$4" = 1 ] && args+=(--direct)
  [ "$5" = 1 ] && args+=(--write-through)
  "$RUNNER" "${args[@]}" 2>/dev/null | awk '
    $1 == "phase" { cpu[$3] = ($5 > 0 ? $4 / $5 : -1); share[$3] = $6 }
    $1 == "rate" { rate = $3 " " $4 " " $5 " " $6 }
    $1 == "peak_rss_kib" { rss = $2 }
    END { if (rate != "" && ("write" in cpu) && ("read" in cpu))
            print rate, cpu["write"], cpu["read"], share["write"], share["read"], rss }'
}

# fio SIZE FILE QD DIRECT SYNC
# Like ours, fio measures on a file created for the measurement and filled
# completely just before it: sized with ftruncate, then written in requests
# of min(file, 64 MiB) at the case's depth and direct flag. Nothing is
# dropped from the page cache before a job, as the engine drops nothing.
FIO_FILE="$TARGET/fio.tst"
fio_rates() {
  local size; size=$(bytes_of "$2")
  local fill=$size; [ "$fill" -gt $((64 << 20)) ] && fill=$((64 << 20))
  local depth=$(( $3 - 1 )); [ "$depth" -lt 1 ] && depth=1
  local engine=io_uring; [ "$3" = 1 ] && engine=psync
  local sync=0; [ "$5" = 1 ] && sync=dsync
  rm -f "$FIO_FILE"
  fio --output-format=json --filename="$FIO_FILE" --size="$size" --direct="$4" --sync="$sync" \
      --ioengine="$engine" --iodepth="$depth" --invalidate=0 --fallocate=truncate \
      --name=fill --rw=write --bs="$fill" \
      --name=w --stonewall --rw=write --bs="$(bytes_of "$1")" --time_based --runtime="$RUNTIME" \
      --name=r --stonewall --rw=read --bs="$(bytes_of "$1")" --time_based --runtime="$RUNTIME" 2>/dev/null |
    jq -r 'def job(n): .jobs[] | select(.jobname == n);
           def cpu(n; d): job(n) | ((.usr_cpu + .sys_cpu) / 100 * .job_runtime * 1000 /
                                    (if .[d].total_ios > 0 then .[d].total_ios else 1 end));
           [(job("w") | .write.bw_bytes, .write.iops), (job("r") | .read.bw_bytes, .read.iops),
            cpu("w"; "write"), cpu("r"; "read"), -1, -1, -1] | map(tostring) | join(" ")' 2>/dev/null || true
  rm -f "$FIO_FILE"
}

# The cases: name, transfer size, file size, queue depth, direct, write-through, unit.
CASES=(
  "512 B buffered QD 1, 64 KiB file|512|64KiB|1|0|0|iops"
)
for size in 4KiB 1MiB; do
  for qd in 1 4 32; do
    CASES+=("${size%%[KM]iB} ${size#[0-9]*} direct QD $qd, 256 MiB file|$size|256MiB|$qd|1|0|mbs")
  done
done
CASES+=("64 MiB direct QD 4, 1 GiB file|64MiB|1GiB|4|1|0|mbs")
FLOOR_CASE=0       # the case the system-call floor is put beside
CPU_CASES=(0 3)    # 512 B buffered, 4 KiB direct QD 32
RSS_CASE=7         # 64 MiB direct QD 4, 1 GiB file

started=$(date +%s)
load_before=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")
for pair in $(seq "$PAIRS"); do
  echo "run-bench: pair $pair of $PAIRS ($(( $(date +%s) - started )) s so far)" >&2
  for c in "${!CASES[@]}"; do
    IFS='|' read -r _ size file qd direct sync _ <<<"${CASES[$c]}"
    o=$(ours "$size" "$file" "$qd" "$direct" "$sync" || true)
    f=$(fio_rates "$size" "$file" "$qd" "$direct" "$sync" || true)
    # A pair counts only whole, so the ratios compare runs side by side.
    if [ -n "$o" ] && [ -n "$f" ]; then
      echo "$o" >>"$RESULTS/$c.ours"
      echo "$f" >>"$RESULTS/$c.fio"
    else
      echo "run-bench: pair $pair of \"${CASES[$c]%%|*}\" failed (tarnwick: '$o', fio: '$f'); left out" >&2
    fi
    if [ "$c" = "$FLOOR_CASE" ]; then
      "$FLOOR" "$TARGET" 65536 512 "$RUNTIME" 2>/dev/null |
        awk '$1 == "floor" { v[$2] = $3; c[$2] = ($5 > 0 ? $4 / $5 : -1) }
             END { if (("write" in v) && ("read" in v)) print v["write"], v["read"], c["write"], c["read"] }' \
          >>"$RESULTS/floor" || true
    fi
  done
done
elapsed=$(( $(date +%s) - started ))
load_after=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")

median() {   # the median of the numbers on stdin, one a line; empty for none
  sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
column_of() {   # FILE N: the Nth field of each line
  awk -v n="$2" '{ print $n }' "$1" 2>/dev/null
}
ratios_of() {   # FILE_A FILE_B N: per line, field N of A over field N of B
  paste -d' ' <(column_of "$1" "$3") <(column_of "$2" "$3") | awk '$2 > 0 { print $1 / $2 }'
}

echo "$PAIRS pairs (tarnwick then fio), medians; ratio = tarnwick / fio per pair, its range beside it;"
echo "device = share of tarnwick's bytes that reached the block device"
printf '%-34s %-5s %15s %15s %6s %11s %8s\n' "case" "dir" "tarnwick" "fio" "ratio" "range" "device"
for c in "${!CASES[@]}"; do
  IFS='|' read -r name _ _ _ _ _ unit <<<"${CASES[$c]}"
  o="$RESULTS/$c.ours" f="$RESULTS/$c.fio"
  if [ ! -s "$o" ]; then
    printf '%-34s %s\n' "$name" "FAILED (no pair measured)"
    continue
  fi
  for dir in write read; do
    if [ "$unit" = iops ]; then n=$([ $dir = write ] && echo 2 || echo 4); else n=$([ $dir = write ] && echo 1 || echo 3); fi
    s=$([ $dir = write ] && echo 7 || echo 8)
    ov=$(column_of "$o" "$n" | median) fv=$(column_of "$f" "$n" | median)
    rm_=$(ratios_of "$o" "$f" "$n" | median)
    rr=$(ratios_of "$o" "$f" "$n" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
    sh=$(column_of "$o" "$s" | awk '$1 >= 0' | sort -g |
         awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf (lo == hi ? "%d %%" : "%d-%d %%"), lo, hi }')
    awk -v n="$name" -v d=$dir -v o="$ov" -v f="$fv" -v r="$rm_" -v rr="$rr" -v sh="${sh:--}" -v u="$unit" 'BEGIN {
      if (u == "iops") printf "%-34s %-5s %10d IO/s %10d IO/s", n, d, o, f
      else printf "%-34s %-5s %10.1f MB/s %10.1f MB/s", n, d, o / 1e6, f / 1e6
      printf " %6.2f %11s %8s\n", r, rr, sh }'
    name=""
  done
done

# The floor: bare pwrite/pread of 512 B on a 64 KiB file, run after the
# 512 B case of each pair, and our 512 B rate as a share of it.
echo
if [ -s "$RESULTS/floor" ]; then
  fw=$(column_of "$RESULTS/floor" 1 | median) fr=$(column_of "$RESULTS/floor" 2 | median)
  ow=$(column_of "$RESULTS/$FLOOR_CASE.ours" 2 | median) orr=$(column_of "$RESULTS/$FLOOR_CASE.ours" 4 | median)
  awk -v fw="$fw" -v fr="$fr" -v ow="${ow:-0}" -v orr="${orr:-0}" 'BEGIN {
    printf "system-call floor, 512 B pwrite/pread on a 64 KiB file: write %d IO/s, read %d IO/s\n", fw, fr
    printf "  tarnwick 512 B buffered QD 1 reaches write %.0f %%, read %.0f %% of it (medians)\n",
           ow / fw * 100, orr / fr * 100 }'
else
  echo "system-call floor: FAILED"
fi

# CPU per request: user + system time of the phase (ours: the runner's
# getrusage between phase boundaries; fio: its usr_cpu and sys_cpu over the
# job's runtime) over the requests it completed.
echo
echo "CPU per request (user + system, medians):"
for c in "${CPU_CASES[@]}"; do
  IFS='|' read -r name _ <<<"${CASES[$c]}"
  for dir in write read; do
    n=$([ $dir = write ] && echo 5 || echo 6)
    oc=$(column_of "$RESULTS/$c.ours" "$n" | median) fc=$(column_of "$RESULTS/$c.fio" "$n" | median)
    extra=""
    if [ "$c" = "$FLOOR_CASE" ] && [ -s "$RESULTS/floor" ]; then
      extra=$(column_of "$RESULTS/floor" $((n - 2)) | median | awk '{ printf ", floor %.2f us", $1 }')
    fi
    awk -v n="$name" -v d=$dir -v o="${oc:--1}" -v f="${fc:--1}" -v e="$extra" 'BEGIN {
      printf "  %-34s %-5s tarnwick %.2f us, fio %.2f us%s\n", n, d, o, f, e }'
  done
done

# Peak resident memory against the goal of two buffers per request in flight
# (at least one of min(file, 64 MiB), at most 256 MiB) and 40 MB besides.
goal_kib() {   # SIZE FILE QD -> KiB
  local size file qd b inflight
  size=$(bytes_of "$1") file=$(bytes_of "$2") qd=$3
  b=$file; [ "$b" -gt $((64 << 20)) ] && b=$((64 << 20))
  inflight=$(( size * (qd > 1 ? qd - 1 : 1) )); [ "$inflight" -gt $((256 << 20)) ] && inflight=$((256 << 20))
  [ "$inflight" -lt "$b" ] && inflight=$b
  echo $(( (2 * inflight + 40000000) / 1024 ))
}
print_rss() {   # LABEL RSS_KIB GOAL_KIB
  awk -v l="$1" -v r="${2:--1}" -v g="$3" 'BEGIN {
    if (r < 0) { printf "  %-40s FAILED\n", l; exit }
    printf "  %-40s %8d KiB (%5.0f MiB), goal %8d KiB (%5.0f MiB): %s\n", l, r, r / 1024, g, g / 1024,
           (r <= g ? "within" : "OVER") }'
}
echo
echo "peak resident memory of tarnwick:"
rss=$("$RUNNER" --target "$TARGET" --sizes 64MiB --file 256MiB --qd 256 --direct --machine 2>/dev/null |
      awk '$1 == "peak_rss_kib" { print $2 }' || true)
print_rss "64 MiB direct QD 256, 256 MiB file" "$rss" "$(goal_kib 64MiB 256MiB 256)"
IFS='|' read -r name size file qd _ <<<"${CASES[$RSS_CASE]}"
rss=$(column_of "$RESULTS/$RSS_CASE.ours" 9 | sort -g | tail -n 1)
print_rss "${name} (largest)" "$rss" "$(goal_kib "$size" "$file" "$qd")"
echo
# A load well above 1 means other work shared the CPUs (and likely the disk).
echo "measured in $elapsed s; load average $load_before before, $load_after after"

# The XML library's writer and parser on a 10 MB result-shaped document (Google Benchmark).
XML_BENCH="$BUILD/bench/bench_xml"
if [ -x "$XML_BENCH" ]; then
  echo
  echo "XML library throughput (MB/s per benchmark):"
  "$XML_BENCH" --benchmark_counters_tabular=true 2>/dev/null
fi
