#!/usr/bin/env bash
# Times the five workloads of bench/workloads/ warm and in-process with our
# interpreter (bench_rhai_workloads), Lua 5.4 and CPython when they are
# installed, all in this one run, and prints one table of medians (CPU time)
# and ratios. The machine is shared: compare ratios, not absolute times.
#
# Usage: bench/peers.sh [RUNS]   (default 11 runs per workload and interpreter)
# MV_BENCH_BIN names the benchmark binary (default build/bench/bench_rhai_workloads).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-11}
bench=${MV_BENCH_BIN:-$here/../build/bench/bench_rhai_workloads}
if [ ! -x "$bench" ]; then
  echo "peers.sh: no $bench; build it first:" >&2
  echo "  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_BENCH=ON -DMV_BUILD_TESTS=OFF" >&2
  echo "  cmake --build build/bench --target bench_rhai_workloads" >&2
  exit 2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One "interpreter workload milliseconds" line per median.
"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /_median"?$/ { name = $1; gsub(/"|RunWorkload\/|_median/, "", name);
                               ms = $4; if ($5 ~ /us/) ms /= 1000; if ($5 ~ /ns/) ms /= 1e6;
                               print "rhai", name, ms }' >"$tmp/times"
if command -v lua5.4 >/dev/null; then
  lua5.4 "$here/workloads/inproc.lua" "$runs" | awk '{ print "lua", $2, $4 }' >>"$tmp/times"
fi
if command -v python3 >/dev/null; then
  python3 "$here/workloads/inproc.py" "$runs" | awk '{ print "python", $2, $4 }' >>"$tmp/times"
fi

awk -v runs="$runs" '
  { t[$1 "," $2] = $3; seen[$1] = 1 }
  END {
    printf "median CPU ms of %d warm runs each\n", runs
    printf "%-8s %10s %10s %10s %10s %10s\n", "workload", "rhai", "lua5.4", "python3", "rhai/lua", "rhai/py"
    n = split("fib loop sieve map sort", names, " ")
    for (i = 1; i <= n; ++i) {
      w = names[i]
      r = t["rhai," w]; l = t["lua," w]; p = t["python," w]
      printf "%-8s %10s %10s %10s %10s %10s\n", w,
             r == "" ? "-" : sprintf("%.1f", r), l == "" ? "-" : sprintf("%.1f", l), p == "" ? "-" : sprintf("%.1f", p),
             (r == "" || l == "") ? "-" : sprintf("%.2fx", r / l), (r == "" || p == "") ? "-" : sprintf("%.2fx", r / p)
    }
    if (!seen["lua"]) print "(lua5.4 not installed)"
    if (!seen["python"]) print "(python3 not installed)"
  }' "$tmp/times"
