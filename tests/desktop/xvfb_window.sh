#!/usr/bin/env bash
# A real window under Xvfb: a preview flight with a screenshot of it, and the
# walk driver's pilot form with SDL's text input looked at. Runs in
# CI (CI=true: a missing xvfb-run fails); skipped elsewhere without xvfb-run.
# MV_DESKTOP_SHOTS=DIR keeps the screenshot for a look.
# usage: xvfb_window.sh MORVAY_VESK DESKTOP_WALK
set -euo pipefail
program=$1
walk=$2
if ! command -v xvfb-run >/dev/null; then
  if [ "${CI:-}" = true ]; then echo "FAILED: xvfb-run is missing"; exit 1; fi
  echo "skipped: no xvfb-run"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER MORVAY_AUDIO_CAPTURE
export SDL_AUDIODRIVER=dummy
# D-Bus and the GL driver of an X session keep allocations to exit and are
# unloaded before the leak check, which then cannot tell them apart; the
# dummy-driver runs check the program's own leaks on the same paths.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Without a session bus SDL's D-Bus start forks to launch one, and the
# sanitizer runtime can deadlock in that child (its allocator lock taken in
# the parent at the fork) before the child reaches exec: the run then hangs.
# An address with nothing behind it fails at once and SDL goes on without.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export HOME="$work/home" XDG_DATA_HOME="$work/xdg-data" XDG_CACHE_HOME="$work/xdg-cache"
shots=${MV_DESKTOP_SHOTS:-$work}
"$walk" data "$work/data"
# Scale 1 keeps the run short; the window stays 1280 x 720.
mkdir -p "$work/profile/config"
printf 'scale = 1\n' > "$work/profile/config/config.toml"
xvfb-run -a -s "-screen 0 1280x720x24" "$program" --data "$work/data" --profile-root "$work/profile" \
  --preview-mission base:sector_1_wave_1 --smoke-frames 10 --screenshot "$shots/xvfb.png" --benchmark
size=$("$walk" png "$shots/xvfb.png")
[ "$size" = "1280 720" ] || { echo "FAILED: the window's screenshot is $size"; exit 1; }
for x in 159 1120; do
  got=$("$walk" png "$shots/xvfb.png" "$x" 360)
  [ "$got" = "65 54 39 255" ] || { echo "FAILED: no sidebar line at x $x ($got)"; exit 1; }
done
# The pilot form in the real window: SDL's text input is off on the main
# menu (the N that opens the form types nothing), on while a field takes
# text and off again after it.
mkdir -p "$work/pilot/config"
printf 'scale = 1\n' > "$work/pilot/config/config.toml"
xvfb-run -a -s "-screen 0 1280x720x24" "$walk" pilot "$work/data" "$work/pilot" "$shots" \
  || { echo "FAILED: the pilot form in a real window"; exit 1; }
echo "1 passed, 0 failed"
