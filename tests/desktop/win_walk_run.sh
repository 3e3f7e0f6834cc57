#!/usr/bin/env bash
# A won mission through the real frame loop on SDL's dummy drivers: the walk
# driver flies the synthetic campaign's first mission with a new Training
# pilot holding the fire key, then checks the report, the pilot file's
# credits and campaign progress and the mission list's mark of the flown
# mission. MV_DESKTOP_SHOTS=DIR keeps the screenshots of the report and the
# mission list for a look.
#   win_walk_run.sh DESKTOP_WALK
set -euo pipefail
walk=$1
source "$(dirname "$0")/run_env.sh"
fail() { echo "FAILED: $*"; exit 1; }

"$walk" data "$work/data"
out=$("$walk" win "$work/data" "$work/profile" "$shots") || { echo "$out"; fail "the walk"; }
echo "$out"
for shot in win-report win-missions; do
  [ "$("$walk" png "$shots/$shot.png")" = "1280 720" ] || fail "$shot.png"
done
echo "1 passed, 0 failed"
