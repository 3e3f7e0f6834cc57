#!/usr/bin/env bash
# The menus' walk through the real frame loop on SDL's dummy drivers, with
# the audio captured: the walk driver registers a pilot, shops, flies a
# mission to its report and loads the pilot again, then checks the pilot file,
# the settings and that the capture holds the interface sounds of its keys.
# MV_DESKTOP_SHOTS=DIR keeps the screenshots of the supply room and the report
# and the capture for a look.
#   menus_walk_run.sh DESKTOP_WALK
set -euo pipefail
walk=$1
source "$(dirname "$0")/run_env.sh"
fail() { echo "FAILED: $*"; exit 1; }

"$walk" data "$work/data"
out=$(MORVAY_AUDIO_CAPTURE="$shots/menus-capture.wav" MORVAY_AUDIO_CAPTURE_SECONDS=120 \
        "$walk" menus "$work/data" "$work/profile" "$shots") || { echo "$out"; fail "the walk"; }
echo "$out"
grep -qE "^Audio capture: rate=44100 frames=[1-9][0-9]* nonzero_samples=[1-9][0-9]* file=$shots/menus-capture.wav$" \
  <<<"$out" || fail "capture line"
[ "$(grep -c '^heard ' <<<"$out")" = 4 ] || fail "four keys should have been listened to"
for shot in menus-shop menus-shop-sell menus-report; do
  [ "$("$walk" png "$shots/$shot.png")" = "1280 720" ] || fail "$shot.png"
done
echo "1 passed, 0 failed"
