#!/usr/bin/env bash
# Times the five workloads of bench/workloads/ with our interpreter, Lua 5.4
# and the system's CPython (/usr/bin/python3; a python3 earlier on PATH may be
# another build) when they are installed, all in this one run, and prints one
# table of medians (CPU time) and ratios. Each workload of each interpreter
# runs in a process of its own (bench_rhai_run, inproc.lua NAME, inproc.py
# NAME), which compiles it once and runs it RUNS times; a process's figure is
# the median of its runs. The machine is shared and its load drifts, so the
# interpreters take turns within rounds: a ratio is taken within each round,
# and the table shows the medians over the rounds, then each round's ratios.
#
# Usage: bench/peers.sh [ROUNDS] [RUNS]   (default 5 rounds of 5 runs per process)
# MV_BENCH_DIR names the folder of bench_rhai_run (default build/bench).
# MV_BENCH_BEFORE names another bench_rhai_run (say, built from an earlier
# commit) to time in the same rounds as "before".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-5}
runs=${2:-5}
bench_dir=${MV_BENCH_DIR:-$here/../build/bench}
rhai="$bench_dir/bench_rhai_run"
before=${MV_BENCH_BEFORE:-}
python=/usr/bin/python3
if [ ! -x "$rhai" ]; then
  echo "peers.sh: no $rhai; build it first:" >&2
  echo "  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_BENCH=ON -DMV_BUILD_TESTS=OFF" >&2
  echo "  cmake --build build/bench --target bench_rhai_run" >&2
  exit 2
fi
if [ -n "$before" ] && [ ! -x "$before" ]; then echo "peers.sh: no $before" >&2; exit 2; fi
have_lua=$(command -v lua5.4 >/dev/null && echo 1 || echo 0)
have_python=$([ -x "$python" ] && echo 1 || echo 0)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One "round interpreter workload milliseconds" line per process.
record() {
  local round=$1 who=$2; shift 2
  "$@" | awk -v round="$round" -v who="$who" '{ print round, who, $2, $4 }' >>"$tmp/times"
}
for round in $(seq "$rounds"); do
  for w in fib loop sieve map sort; do
    record "$round" rhai "$rhai" "$w" "$runs"
    if [ -n "$before" ]; then record "$round" before "$before" "$w" "$runs"; fi
    if [ "$have_lua" = 1 ]; then record "$round" lua lua5.4 "$here/workloads/inproc.lua" "$runs" "$w"; fi
    if [ "$have_python" = 1 ]; then record "$round" python "$python" "$here/workloads/inproc.py" "$runs" "$w"; fi
  done
done

awk -v rounds="$rounds" -v runs="$runs" -v have_lua="$have_lua" -v have_python="$have_python" \
    -v have_before="$([ -n "$before" ] && echo 1 || echo 0)" '
  function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function ms(list) { return list == "" ? "-" : sprintf("%.2f", median(list)) }
  function ratio(list) { return list == "" ? "-" : sprintf("%.2fx", median(list)) }
  # Each round'"'"'s ratio of a to b, as a list, or "" when b did not run.
  function per_round(w, a, b,    k, x, y, out) {
    out = ""
    for (k = 1; k <= rounds; ++k) {
      x = t[k "," a "," w]; y = t[k "," b "," w]
      if (x == "" || y == "") return ""
      out = out " " x / y
    }
    return out
  }
  function shown(list,    n, a, i, out) {
    if (list == "") return "-"
    n = split(list, a, " "); out = ""
    for (i = 1; i <= n; ++i) out = out sprintf("%s%.2f", i > 1 ? " " : "", a[i])
    return out
  }
  { t[$1 "," $2 "," $3] = $4 }
  END {
    printf "CPU ms, a process per workload and interpreter: median over %d rounds of each process'"'"'s median of %d runs\n", rounds, runs
    printf "%-8s %9s %9s %9s %9s %9s %9s", "workload", "rhai", "before", "lua5.4", "python3", "rhai/lua", "rhai/py"
    if (have_before) printf " %10s %10s", "before/lua", "before/py"
    printf "\n"
    n = split("fib loop sieve map sort", names, " ")
    for (i = 1; i <= n; ++i) {
      w = names[i]; r = b = l = p = ""
      for (k = 1; k <= rounds; ++k) {
        r = r " " t[k ",rhai," w]
        if (have_before) b = b " " t[k ",before," w]
        if (have_lua) l = l " " t[k ",lua," w]
        if (have_python) p = p " " t[k ",python," w]
      }
      printf "%-8s %9s %9s %9s %9s %9s %9s", w, ms(r), ms(b), ms(l), ms(p), ratio(per_round(w, "rhai", "lua")),
             ratio(per_round(w, "rhai", "python"))
      if (have_before) printf " %10s %10s", ratio(per_round(w, "before", "lua")), ratio(per_round(w, "before", "python"))
      printf "\n"
    }
    printf "\nRatios in each round\n"
    for (i = 1; i <= n; ++i) {
      w = names[i]
      printf "%-8s rhai/lua   %s\n", w, shown(per_round(w, "rhai", "lua"))
      printf "%-8s rhai/py    %s\n", w, shown(per_round(w, "rhai", "python"))
      if (have_before) {
        printf "%-8s before/lua %s\n", w, shown(per_round(w, "before", "lua"))
        printf "%-8s before/py  %s\n", w, shown(per_round(w, "before", "python"))
      }
    }
    if (!have_lua) print "(lua5.4 not installed)"
    if (!have_python) print "(/usr/bin/python3 not installed)"
  }' "$tmp/times"
