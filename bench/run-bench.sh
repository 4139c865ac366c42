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
TIMING_PAIRS=${BENCH_TIMING_PAIRS:-8}
RUNTIME=4

[ -x "$RUNNER" ] || { echo "run-bench: $RUNNER is missing; build first (make build)" >&2; exit 1; }
[ -x "$FLOOR" ] || { echo "run-bench: $FLOOR is missing; build first (make build)" >&2; exit 1; }
command -v fio >/dev/null || { echo "run-bench: fio is missing (make deps installs it)" >&2; exit 1; }
command -v jq >/dev/null || { echo "run-bench: jq is missing" >&2; exit 1; }
[[ $PAIRS =~ ^[1-9][0-9]*$ ]] || { echo "run-bench: BENCH_PAIRS must be a positive number" >&2; exit 1; }
[[ $TIMING_PAIRS =~ ^[0-9]+$ ]] || { echo "run-bench: BENCH_TIMING_PAIRS must be a number" >&2; exit 1; }

TARGET="$BUILD/bench-target"
RESULTS=$(mktemp -d)
rm -rf "$TARGET"
mkdir -p "$TARGET"
# Our buffers ask the kernel for huge pages (MADV_HUGEPAGE); fio cannot.
# Where the kernel hands them out only on request (THP "madvise"), fio's
# large requests would reach the device split wherever its small pages lie,
# and the device columns would compare page placement, not submission. So
# that both tools run on like memory, the bench sets THP to "always" while it
# runs where it may (root) and puts it back after; BENCH_THP=keep leaves it.
THP_FILE=/sys/kernel/mm/transparent_hugepage/enabled
THP_WAS=$(sed -n 's/.*\[\(.*\)\].*/\1/p' "$THP_FILE" 2>/dev/null || true)
THP_NOTE="transparent huge pages: ${THP_WAS:-not offered by this kernel}, left as they are"
restore_thp() { [ -n "${THP_SET:-}" ] && echo "$THP_WAS" >"$THP_FILE" 2>/dev/null; return 0; }
trap 'restore_thp; rm -rf "$TARGET" "$RESULTS"' EXIT
trap 'exit 130' INT TERM
if [ "${BENCH_THP:-}" != keep ] && [ -n "$THP_WAS" ] && [ "$THP_WAS" != always ] &&
   echo always 2>/dev/null >"$THP_FILE"; then
  THP_SET=1
  THP_NOTE="transparent huge pages: always while the bench ran for both tools (was $THP_WAS, put back)"
fi

bytes_of() {   # 64KiB -> 65536
  local n=${1%%[KMG]iB}
  case $1 in
    *KiB) echo $((n << 10)) ;; *MiB) echo $((n << 20)) ;; *GiB) echo $((n << 30)) ;; *) echo "$1" ;;
  esac
}

# Every measurement leaves one line in its tool's file of the case:
#   WBPS WIOPS RBPS RIOPS WCPU RCPU WSHARE RSHARE RSS WQD WREQ RQD RREQ
#   and for ours per direction (write, then read) the latency in ns:
#   MEAN P50 P99 P999 MAX (0 where not timed)
# CPU in microseconds per request, shares in percent (-1: not measured),
# RSS the peak resident KiB (-1 for fio), then per direction the device's
# average requests in flight (-1: not measured) and its average request size
# in bytes, both from the device's own counters. A failed run leaves no line.

# ours SIZE FILE QD DIRECT SYNC [RUNNER OPTIONS]
ours() {
  local args=(--target "$TARGET" --sizes "$1" --file "$2" --qd "$3" --machine)
  [ "$4" = 1 ] && args+=(--direct)
  [ "$5" = 1 ] && args+=(--write-through)
  args+=("${@:6}")
  "$RUNNER" "${args[@]}" 2>/dev/null | awk '
    $1 == "phase" { cpu[$3] = ($5 > 0 ? $4 / $5 : -1); share[$3] = $6
                    qd[$3] = ($7 == "" ? -1 : $7); req[$3] = ($8 == "" ? 0 : $8)
                    lat[$3] = ($13 == "" ? "0 0 0 0 0" : $9 " " $10 " " $11 " " $12 " " $13) }
    $1 == "rate" { rate = $3 " " $4 " " $5 " " $6 }
    $1 == "peak_rss_kib" { rss = $2 }
    END { if (rate != "" && ("write" in cpu) && ("read" in cpu))
            print rate, cpu["write"], cpu["read"], share["write"], share["read"], rss,
                  qd["write"], req["write"], qd["read"], req["read"], lat["write"], lat["read"] }'
}

# The block device below the target, whose counters both tools are read
# from; none (tmpfs, overlay, btrfs's anonymous devices) leaves them unmeasured.
device_stat_file() {
  local dev; dev=$(stat -c '%Hd:%Ld' "$1" 2>/dev/null) || return 0
  [ -r "/sys/dev/block/$dev/stat" ] && echo "/sys/dev/block/$dev/stat"
  return 0
}
# Fields 1 reads, 3 sectors read, 5 writes, 7 sectors written, 11 weighted ms in queue.
device_counters() {
  if [ -n "$DEV_STAT" ]; then awk '{ print $1, $3, $5, $7, (NF >= 11 ? $11 : -1) }' "$DEV_STAT"; else echo "-"; fi
}
# BEFORE AFTER DIRECTION RUNTIME_MS -> "IN_FLIGHT REQUEST_BYTES"
device_load() {
  awk -v b="$1" -v a="$2" -v d="$3" -v ms="$4" 'BEGIN {
    if (b == "-" || a == "-") { print -1, 0; exit }
    split(b, x, " "); split(a, y, " ")
    n = (d == "read" ? y[1] - x[1] : y[3] - x[3]); s = (d == "read" ? y[2] - x[2] : y[4] - x[4])
    q = (x[5] < 0 || ms <= 0) ? -1 : (y[5] - x[5]) / ms
    printf "%.2f %d\n", q, (n > 0 ? s * 512 / n : 0) }'
}

# fio SIZE FILE QD DIRECT SYNC
# Like ours, fio measures on a file created for the measurement and filled
# completely just before it: sized with ftruncate, then written in requests
# of min(file, 64 MiB) at the case's depth and direct flag. Nothing is
# dropped from the page cache before a job, as the engine drops nothing.
# The fill, the timed write and the timed read are three runs of fio, so the
# device's counters are read around each timed job alone.
FIO_FILE="$TARGET/fio.tst"
# --iomem_align=2m puts fio's buffers 2 MiB into a larger allocation, so that
# huge pages can back them as they back ours. --zero_buffers: ours writes
# zeros (pattern 0, not verifying), fio random data unless told; a virtual
# disk may read blocks of zeros back at another speed (7 % slower here).
fio_job() {   # NAME RW BS SIZE DIRECT SYNC ENGINE DEPTH [fio options]
  local name=$1 rw=$2 bs=$3 size=$4 direct=$5 sync=$6 engine=$7 depth=$8
  shift 8
  fio --output-format=json --filename="$FIO_FILE" --size="$size" --direct="$direct" --sync="$sync" \
      --ioengine="$engine" --iodepth="$depth" --invalidate=0 --fallocate=truncate --iomem_align=2m --zero_buffers \
      --name="$name" --rw="$rw" --bs="$bs" "$@" 2>/dev/null
}
fio_timed() {   # RW BS SIZE DIRECT SYNC ENGINE DEPTH -> "BPS IOPS CPU_US IN_FLIGHT REQUEST_BYTES"
  local before after json
  before=$(device_counters)
  json=$(fio_job t "$1" "$2" "$3" "$4" "$5" "$6" "$7" --time_based --runtime="$RUNTIME") || return 1
  after=$(device_counters)
  echo "$json" | jq -r --arg d "$1" '.jobs[0] | [.[$d].bw_bytes, .[$d].iops,
      ((.usr_cpu + .sys_cpu) / 100 * .job_runtime * 1000 / (if .[$d].total_ios > 0 then .[$d].total_ios else 1 end)),
      .job_runtime] | map(tostring) | join(" ")' 2>/dev/null |
    while read -r bps iops cpu ms; do echo "$bps $iops $cpu $(device_load "$before" "$after" "$1" "$ms")"; done
}
fio_rates() {
  local size; size=$(bytes_of "$2")
  local fill=$size; [ "$fill" -gt $((64 << 20)) ] && fill=$((64 << 20))
  local depth=$(( $3 - 1 )); [ "$depth" -lt 1 ] && depth=1
  local engine=io_uring; [ "$3" = 1 ] && engine=psync
  local sync=0; [ "$5" = 1 ] && sync=dsync
  local bs; bs=$(bytes_of "$1")
  rm -f "$FIO_FILE"
  local w r
  if fio_job fill write "$fill" "$size" "$4" "$sync" "$engine" "$depth" >/dev/null &&
     w=$(fio_timed write "$bs" "$size" "$4" "$sync" "$engine" "$depth") && [ -n "$w" ] &&
     r=$(fio_timed read "$bs" "$size" "$4" "$sync" "$engine" "$depth") && [ -n "$r" ]; then
    read -r wb wi wc wq wr <<<"$w"
    read -r rb ri rc rq rr <<<"$r"
    echo "$wb $wi $rb $ri $wc $rc -1 -1 -1 $wq $wr $rq $rr"
  fi
  rm -f "$FIO_FILE"
}

# The cases: name, transfer size, file size, queue depth, direct, write-through,
# unit, and a queue depth to measure ours at once more (none: empty).
# fio's io_uring engine keeps more requests at the disk than its iodepth from
# iodepth 3 up (4 at 3, 8 at 7: /sys/block/DEV/inflight sampled while it
# runs), so where that decides small requests ours is measured at depth + 1
# too, with as many requests at the disk as fio.
# BENCH_CASES=REGEX runs only the cases whose name matches (all by default).
ALL_CASES=(
  "512 B buffered QD 1, 64 KiB file|512|64KiB|1|0|0|iops|"
)
for size in 4KiB 1MiB; do
  for qd in 1 2 4 8 32; do
    match=""; [ $size = 4KiB ] && { [ $qd = 4 ] || [ $qd = 8 ]; } && match=$((qd + 1))
    ALL_CASES+=("${size%%[KM]iB} ${size#[0-9]*} direct QD $qd, 256 MiB file|$size|256MiB|$qd|1|0|mbs|$match")
  done
done
for qd in 2 4 8 32; do
  ALL_CASES+=("64 MiB direct QD $qd, 1 GiB file|64MiB|1GiB|$qd|1|0|mbs|")
done
CASES=()
for c in "${ALL_CASES[@]}"; do
  [[ ${c%%|*} =~ ${BENCH_CASES:-.} ]] && CASES+=("$c")
done
[ ${#CASES[@]} -gt 0 ] || { echo "run-bench: no case matches BENCH_CASES='$BENCH_CASES'" >&2; exit 1; }
case_index() {   # NAME -> index in CASES, or nothing
  local i; for i in "${!CASES[@]}"; do [ "${CASES[$i]%%|*}" = "$1" ] && echo "$i"; done; return 0
}
FLOOR_CASE=$(case_index "512 B buffered QD 1, 64 KiB file")   # the case the system-call floor is put beside
CPU_CASES=()
for n in "512 B buffered QD 1, 64 KiB file" "4 KiB direct QD 32, 256 MiB file"; do
  i=$(case_index "$n"); [ -n "$i" ] && CPU_CASES+=("$i")
done
RSS_CASE=$(case_index "64 MiB direct QD 4, 1 GiB file")
# Where timing each request costs most (512 B from the page cache) and where
# it should cost nothing (4 KiB direct at depth 32): ours once more with no
# request timed, in the same pairs, and then BENCH_TIMING_PAIRS (default 8)
# pairs more of ours alone, timed and untimed. A run leaves the page cache
# and the journal busier for the next, which measured 2-3 % against
# whichever ran second; so the pairs take turns at which runs first.
TIMING_CASES=()
for n in "512 B buffered QD 1, 64 KiB file" "4 KiB direct QD 32, 256 MiB file"; do
  i=$(case_index "$n"); [ -n "$i" ] && TIMING_CASES+=("$i")
done
DEV_STAT=$(device_stat_file "$TARGET")

started=$(date +%s)
load_before=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")
for pair in $(seq "$PAIRS"); do
  echo "run-bench: pair $pair of $PAIRS ($(( $(date +%s) - started )) s so far)" >&2
  for c in "${!CASES[@]}"; do
    IFS='|' read -r _ size file qd direct sync _ match <<<"${CASES[$c]}"
    m=- u=- timing=
    [[ " ${TIMING_CASES[*]-} " == *" $c "* ]] && timing=1
    [ -n "$timing" ] && [ $((pair % 2)) = 0 ] && u=$(ours "$size" "$file" "$qd" "$direct" "$sync" --untimed || true)
    o=$(ours "$size" "$file" "$qd" "$direct" "$sync" || true)
    f=$(fio_rates "$size" "$file" "$qd" "$direct" "$sync" || true)
    [ -n "$match" ] && m=$(ours "$size" "$file" "$match" "$direct" "$sync" || true)
    [ -n "$timing" ] && [ $((pair % 2)) = 1 ] && u=$(ours "$size" "$file" "$qd" "$direct" "$sync" --untimed || true)
    # A pair counts only whole, so the ratios compare runs side by side.
    if [ -n "$o" ] && [ -n "$f" ] && [ -n "$m" ] && [ -n "$u" ]; then
      echo "$o" >>"$RESULTS/$c.ours"
      echo "$f" >>"$RESULTS/$c.fio"
      [ -n "$match" ] && echo "$m" >>"$RESULTS/$c.match"
      [ "$u" != - ] && echo "$o" >>"$RESULTS/$c.timed" && echo "$u" >>"$RESULTS/$c.untimed"
    else
      echo "run-bench: pair $pair of \"${CASES[$c]%%|*}\" failed (tarnwick: '$o', fio: '$f', again: '$m'," \
           "untimed: '$u'); left out" >&2
    fi
    if [ -n "$FLOOR_CASE" ] && [ "$c" = "$FLOOR_CASE" ]; then
      "$FLOOR" "$TARGET" 65536 512 "$RUNTIME" 2>/dev/null |
        awk '$1 == "floor" { v[$2] = $3; c[$2] = ($5 > 0 ? $4 / $5 : -1) }
             END { if (("write" in v) && ("read" in v)) print v["write"], v["read"], c["write"], c["read"] }' \
          >>"$RESULTS/floor" || true
    fi
  done
done
for pair in $(seq "$TIMING_PAIRS"); do
  [ ${#TIMING_CASES[@]} = 0 ] && break
  echo "run-bench: timing pair $pair of $TIMING_PAIRS ($(( $(date +%s) - started )) s so far)" >&2
  for c in "${TIMING_CASES[@]}"; do
    IFS='|' read -r _ size file qd direct sync _ _ <<<"${CASES[$c]}"
    if [ $((pair % 2)) = 1 ]; then
      u=$(ours "$size" "$file" "$qd" "$direct" "$sync" --untimed || true)
      o=$(ours "$size" "$file" "$qd" "$direct" "$sync" || true)
    else
      o=$(ours "$size" "$file" "$qd" "$direct" "$sync" || true)
      u=$(ours "$size" "$file" "$qd" "$direct" "$sync" --untimed || true)
    fi
    if [ -n "$o" ] && [ -n "$u" ]; then
      echo "$o" >>"$RESULTS/$c.timed"
      echo "$u" >>"$RESULTS/$c.untimed"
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

# ROW LABEL DIR OURS_FILE FIO_FILE UNIT: one line of the table
row() {
  local name=$1 dir=$2 o=$3 f=$4 unit=$5 n s q
  if [ "$unit" = iops ]; then n=$([ $dir = write ] && echo 2 || echo 4); else n=$([ $dir = write ] && echo 1 || echo 3); fi
  s=$([ $dir = write ] && echo 7 || echo 8)
  q=$([ $dir = write ] && echo 10 || echo 12)
  local ov fv rm_ rr sh oq fq orq frq
  ov=$(column_of "$o" "$n" | median) fv=$(column_of "$f" "$n" | median)
  rm_=$(ratios_of "$o" "$f" "$n" | median)
  rr=$(ratios_of "$o" "$f" "$n" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
  sh=$(column_of "$o" "$s" | awk '$1 >= 0' | sort -g |
       awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf (lo == hi ? "%d %%" : "%d-%d %%"), lo, hi }')
  oq=$(column_of "$o" "$q" | awk '$1 >= 0' | median) fq=$(column_of "$f" "$q" | awk '$1 >= 0' | median)
  orq=$(column_of "$o" $((q + 1)) | awk '$1 > 0' | median) frq=$(column_of "$f" $((q + 1)) | awk '$1 > 0' | median)
  awk -v n="$name" -v d=$dir -v o="$ov" -v f="$fv" -v r="$rm_" -v rr="$rr" -v sh="${sh:--}" -v u="$unit" \
      -v oq="${oq:--1}" -v fq="${fq:--1}" -v orq="${orq:-0}" -v frq="${frq:-0}" 'BEGIN {
    if (u == "iops") printf "%-34s %-5s %10d IO/s %10d IO/s", n, d, o, f
    else printf "%-34s %-5s %10.1f MB/s %10.1f MB/s", n, d, o / 1e6, f / 1e6
    printf " %6.2f %11s %8s", r, rr, sh
    if (oq < 0 || fq < 0) printf " %13s", "-"; else printf " %6.2f/%-6.2f", oq, fq
    if (orq <= 0 || frq <= 0) printf " %17s\n", "-"; else printf " %8.1f/%-8.1f\n", orq / 1024, frq / 1024 }'
}

echo "$PAIRS pairs (tarnwick then fio), medians; ratio = tarnwick / fio per pair, its range beside it;"
echo "device = share of tarnwick's bytes that reached the block device;"
echo "dev qd = the device's requests in flight on average, dev req = its average request in KiB (tarnwick/fio);"
echo "\"  tarnwick at QD N\": ours once more in the same pairs, with as many requests at the disk as fio"
echo "$THP_NOTE"
printf '%-34s %-5s %15s %15s %6s %11s %8s %13s %17s\n' "case" "dir" "tarnwick" "fio" "ratio" "range" "device" \
  "dev qd" "dev req KiB"
for c in "${!CASES[@]}"; do
  IFS='|' read -r name _ _ _ _ _ unit match <<<"${CASES[$c]}"
  if [ ! -s "$RESULTS/$c.ours" ]; then
    printf '%-34s %s\n' "$name" "FAILED (no pair measured)"
    continue
  fi
  row "$name" write "$RESULTS/$c.ours" "$RESULTS/$c.fio" "$unit"
  row "" read "$RESULTS/$c.ours" "$RESULTS/$c.fio" "$unit"
  if [ -n "$match" ]; then
    row "  tarnwick at QD $match" write "$RESULTS/$c.match" "$RESULTS/$c.fio" "$unit"
    row "" read "$RESULTS/$c.match" "$RESULTS/$c.fio" "$unit"
  fi
done
# The floor: bare pwrite/pread of 512 B on a 64 KiB file, run after the
# 512 B case of each pair, and our 512 B rate as a share of it.
echo
if [ -z "$FLOOR_CASE" ]; then
  echo "system-call floor: not measured (its case was not selected)"
elif [ -s "$RESULTS/floor" ]; then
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
for c in ${CPU_CASES[@]+"${CPU_CASES[@]}"}; do
  IFS='|' read -r name _ <<<"${CASES[$c]}"
  for dir in write read; do
    n=$([ $dir = write ] && echo 5 || echo 6)
    oc=$(column_of "$RESULTS/$c.ours" "$n" | median) fc=$(column_of "$RESULTS/$c.fio" "$n" | median)
    extra=""
    if [ -n "$FLOOR_CASE" ] && [ "$c" = "$FLOOR_CASE" ] && [ -s "$RESULTS/floor" ]; then
      extra=$(column_of "$RESULTS/floor" $((n - 2)) | median | awk '{ printf ", floor %.2f us", $1 }')
    fi
    awk -v n="$name" -v d=$dir -v o="${oc:--1}" -v f="${fc:--1}" -v e="$extra" 'BEGIN {
      printf "  %-34s %-5s tarnwick %.2f us, fio %.2f us%s\n", n, d, o, f, e }'
  done
done

# What timing the requests costs: ours timed over ours untimed, per pair, and
# the share of requests timed, the latencies and the CPU per request of each.
echo
echo "latency recording: rate with requests timed over the rate without, median of $((PAIRS + TIMING_PAIRS)) pairs (range):"
for c in ${TIMING_CASES[@]+"${TIMING_CASES[@]}"}; do
  IFS='|' read -r name _ _ _ _ _ unit _ <<<"${CASES[$c]}"
  for dir in write read; do
    if [ "$unit" = iops ]; then n=$([ $dir = write ] && echo 2 || echo 4); else n=$([ $dir = write ] && echo 1 || echo 3); fi
    r=$(ratios_of "$RESULTS/$c.timed" "$RESULTS/$c.untimed" "$n" | median)
    rr=$(ratios_of "$RESULTS/$c.timed" "$RESULTS/$c.untimed" "$n" | sort -g |
         awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f-%.3f", lo, hi }')
    cpu=$(( $([ $dir = write ] && echo 5 || echo 6) ))
    tc=$(column_of "$RESULTS/$c.timed" "$cpu" | median) uc=$(column_of "$RESULTS/$c.untimed" "$cpu" | median)
    p=$(( $([ $dir = write ] && echo 14 || echo 19) ))
    p50=$(column_of "$RESULTS/$c.timed" $((p + 1)) | median) p99=$(column_of "$RESULTS/$c.timed" $((p + 2)) | median)
    mx=$(column_of "$RESULTS/$c.timed" $((p + 4)) | median)
    awk -v n="$name" -v d=$dir -v r="${r:-0}" -v rr="$rr" -v tc="${tc:--1}" -v uc="${uc:--1}" -v p50="${p50:-0}" \
        -v p99="${p99:-0}" -v mx="${mx:-0}" 'BEGIN {
      printf "  %-34s %-5s %.3f (%s), CPU per request %.2f us timed, %.2f us untimed;", n, d, r, rr, tc, uc
      printf " p50 %s, p99 %s, max %s\n", ns(p50), ns(p99), ns(mx) }
      function ns(v) { return v < 10000 ? sprintf("%d ns", v) : sprintf("%.1f us", v / 1000) }'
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
if [ -n "$RSS_CASE" ]; then
  echo "peak resident memory of tarnwick:"
  rss=$("$RUNNER" --target "$TARGET" --sizes 64MiB --file 256MiB --qd 256 --direct --machine 2>/dev/null |
        awk '$1 == "peak_rss_kib" { print $2 }' || true)
  print_rss "64 MiB direct QD 256, 256 MiB file" "$rss" "$(goal_kib 64MiB 256MiB 256)"
  IFS='|' read -r name size file qd _ <<<"${CASES[$RSS_CASE]}"
  rss=$(column_of "$RESULTS/$RSS_CASE.ours" 9 | sort -g | tail -n 1)
  print_rss "${name} (largest)" "$rss" "$(goal_kib "$size" "$file" "$qd")"
else
  echo "peak resident memory: not measured (its case was not selected)"
fi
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

# The results library: 10,000 recorded runs listed, a drive's list and a
# trend (Google Benchmark); its last line is the time to list them all.
HISTORY_BENCH="$BUILD/bench/bench_history"
if [ -x "$HISTORY_BENCH" ]; then
  echo
  echo "results library (10,000 runs of 18 sizes, filled once in a temporary folder):"
  "$HISTORY_BENCH" 2>/dev/null || echo "history: listing 10,000 runs: FAILED"
fi
