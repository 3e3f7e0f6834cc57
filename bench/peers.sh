#!/usr/bin/env bash
# Times the five workloads of bench/workloads/ warm and in-process with our
# interpreter (bench_rhai_workloads), Lua 5.4 and CPython when they are
# installed, all in this one run, and prints one table of medians (CPU time)
# and ratios. The machine is shared and its load drifts, so the interpreters
# take turns in rounds: a ratio is taken within each round, and the table
# shows the medians over the rounds.
#
# Usage: bench/peers.sh [ROUNDS] [RUNS]   (default 5 rounds of 3 runs per workload)
# MV_BENCH_BIN names the benchmark binary (default build/bench/bench_rhai_workloads).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-5}
runs=${2:-3}
bench=${MV_BENCH_BIN:-$here/../build/bench/bench_rhai_workloads}
if [ ! -x "$bench" ]; then
  echo "peers.sh: no $bench; build it first:" >&2
  echo "  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_BENCH=ON -DMV_BUILD_TESTS=OFF" >&2
  echo "  cmake --build build/bench --target bench_rhai_workloads" >&2
  exit 2
fi
have_lua=$(command -v lua5.4 >/dev/null && echo 1 || echo 0)
have_python=$(command -v python3 >/dev/null && echo 1 || echo 0)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One "round interpreter workload milliseconds" line per measurement.
for round in $(seq "$rounds"); do
  "$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, -v round="$round" '$1 ~ /_median"?$/ {
      name = $1; gsub(/"|RunWorkload\/|_median/, "", name)
      ms = $4; if ($5 ~ /us/) ms /= 1000; if ($5 ~ /ns/) ms /= 1e6
      print round, "rhai", name, ms }' >>"$tmp/times"
  if [ "$have_lua" = 1 ]; then
    lua5.4 "$here/workloads/inproc.lua" "$runs" | awk -v round="$round" '{ print round, "lua", $2, $4 }' >>"$tmp/times"
  fi
  if [ "$have_python" = 1 ]; then
    python3 "$here/workloads/inproc.py" "$runs" | awk -v round="$round" '{ print round, "python", $2, $4 }' >>"$tmp/times"
  fi
done

awk -v rounds="$rounds" -v runs="$runs" -v have_lua="$have_lua" -v have_python="$have_python" '
  function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { t[$1 "," $2 "," $3] = $4 }
  END {
    printf "CPU ms, median over %d rounds of the median of %d warm runs; ratios taken within each round\n", rounds, runs
    printf "%-8s %10s %10s %10s %10s %10s\n", "workload", "rhai", "lua5.4", "python3", "rhai/lua", "rhai/py"
    n = split("fib loop sieve map sort", names, " ")
    for (i = 1; i <= n; ++i) {
      w = names[i]; r = l = p = rl = rp = ""
      for (k = 1; k <= rounds; ++k) {
        x = t[k ",rhai," w]; y = t[k ",lua," w]; z = t[k ",python," w]
        r = r " " x; if (y != "") { l = l " " y; rl = rl " " x / y }; if (z != "") { p = p " " z; rp = rp " " x / z }
      }
      printf "%-8s %10.1f %10s %10s %10s %10s\n", w, median(r),
             l == "" ? "-" : sprintf("%.1f", median(l)), p == "" ? "-" : sprintf("%.1f", median(p)),
             rl == "" ? "-" : sprintf("%.2fx", median(rl)), rp == "" ? "-" : sprintf("%.2fx", median(rp))
    }
    if (!have_lua) print "(lua5.4 not installed)"
    if (!have_python) print "(python3 not installed)"
  }' "$tmp/times"
