#!/usr/bin/env bash
# Times whole morvay-vesk processes flying a busy synthetic mission headless
# for 10,000 ticks, start-up included (catalog, base content, mods discovery
# and activation), and the start-up alone (--ticks 0), with hyperfine. The
# mission comes from a mod over the synthetic game data set: a drone arriving
# every 4 ticks (some 30 on the field), the default pilot's guns replaced by a
# scripted weapon, and a mission script on every tick. Prints hyperfine's
# table and the ticks per second of the whole process.
#
# First, in a hyperfine run of its own, the plain start-up without mods
# (base:sector_1_wave_1, --ticks 0) against the system's /usr/bin/python3 -c
# pass and /bin/true, as ratios of their mean times.
#
# Usage: bench/headless_process.sh [RUNS] [START_RUNS]   (default 10 and 50)
# MV_BUILD_DIR names the optimised build folder (default build/release, the
# one scripts/run uses).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
start_runs=${2:-50}
build=${MV_BUILD_DIR:-$root/build/release}
ticks=10000
command -v hyperfine >/dev/null || { echo "headless_process.sh: hyperfine is not installed" >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_TESTS=OFF -DMV_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target morvay-vesk tool_synthetic_data >&2
program="$build/src/morvay_vesk/morvay-vesk"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/tool_synthetic_data" "$tmp/data"

mod="$tmp/mods/busy"
mkdir -p "$mod"
cat >"$mod/mod.toml" <<'EOF'
id = "busy"
name = "Busy"
version = "1.0.0"
api_version = 1
scripts = ["guns.rhai", "mission.rhai"]
EOF
cat >"$mod/guns.rhai" <<'EOF'
fn on_fire(event, state, random) { #{ commands: [["credits", 1]], state: state } }
EOF
cat >"$mod/mission.rhai" <<'EOF'
fn on_tick(event, state, random) {
    let ticks = (state.ticks ?? 0) + 1;
    let commands = [];
    if ticks % 50 == 0 { commands.push(["objective", "busy:waves", ticks / 50]); }
    #{ commands: commands, state: #{ ticks: ticks } }
}
EOF
# Ground drones neither ram nor shoot, so the unarmoured default pilot lives
# through the flight; each crosses the screen downwards and leaves it.
python3 - "$mod/content.json" "$ticks" <<'EOF'
import json, sys
path, ticks = sys.argv[1], int(sys.argv[2])
spawns = [{"tick": t, "enemy": "busy:drone", "x": 16 + (t * 37) % 288, "y": -20} for t in range(0, ticks, 4)]
pack = {
    "overrides": ["base:projectile_forward_guns"],
    "weapons": [{"id": "base:projectile_forward_guns", "name": "Guns", "damage": 5, "speed": 6, "cooldown": 4,
                 "behavior": "straight", "target": "all", "script": "guns.rhai"}],
    "enemies": [{"id": "busy:drone", "name": "Drone", "health": 10, "reward": 5, "ground": True,
                 "path": [[0, 120], [30, 240]]}],
    "missions": [{"id": "busy:field", "name": "Busy field", "duration": ticks + 2000, "auto_complete": True,
                  "spawns": spawns, "script": "mission.rhai"}],
}
with open(path, "w") as f:
    json.dump(pack, f)
EOF

base=("$program" --data "$tmp/data" --profile-root "$tmp/profile" --headless base:sector_1_wave_1)
hyperfine -N --warmup 3 --runs "$start_runs" --export-json "$tmp/start.json" \
  -n "start-up, base mission (--ticks 0)" "${base[*]} --ticks 0" \
  -n "/usr/bin/python3 -c pass" "/usr/bin/python3 -c pass" \
  -n "/bin/true" "/bin/true"
python3 - "$tmp/start.json" <<'EOF'
import json, sys
start, python, true = (r["mean"] for r in json.load(open(sys.argv[1]))["results"])
print(f"start-up {start * 1000:.1f} ms = {start / python:.2f}x /usr/bin/python3 -c pass ({python * 1000:.1f} ms), "
      f"{start / true:.1f}x /bin/true ({true * 1000:.1f} ms)")
EOF

run=("$program" --data "$tmp/data" --mods "$tmp/mods" --profile-root "$tmp/profile" --enabled busy --headless busy:field)
echo "One flight: $("${run[@]}" --ticks "$ticks")"
hyperfine --warmup 1 --runs "$runs" --export-json "$tmp/times.json" \
  -n "start-up (--ticks 0)" "${run[*]} --ticks 0" \
  -n "$ticks ticks" "${run[*]} --ticks $ticks"
python3 - "$tmp/times.json" "$ticks" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ticks = int(sys.argv[2])
start, flight = results[0]["mean"], results[1]["mean"]
print(f"whole process: {flight * 1000:.0f} ms for {ticks} ticks = {ticks / flight:.0f} ticks/s "
      f"({ticks / flight * 3 / 70:.0f}x real time); start-up {start * 1000:.0f} ms; "
      f"flight alone {ticks / (flight - start):.0f} ticks/s")
EOF
