#!/usr/bin/env bash
# The busy preview flight of the program under SDL's dummy drivers, one
# section per CTest; every run holds fire for its frames, takes a screenshot
# and prints its benchmark line:
#   scale1  FRAMES / 2 and FRAMES (600) frames at scale 1: the terrain has
#           moved between them
#   scale4  FRAMES (600) frames at scale 4, writing the capture WAV
#   hd      FRAMES (600) frames at scale 4 with HD art off and on: the pack
#           replaces a tile and the ship, so the pictures differ
# The capture holds what the audio device pulled while the frames ran, which
# depends on the machine's speed: only its line and its file are checked.
# MV_DESKTOP_SHOTS=DIR keeps the screenshots (flight-NAME-FRAMES.png), the
# capture (flight-busy.wav) and the program's lines (flight-lines.txt).
# usage: flight_runs.sh SECTION MORVAY_VESK DESKTOP_FLIGHT_DATA [FRAMES]
set -euo pipefail
section=$1
program=$2
writer=$3
frames=${4:-}
source "$(dirname "$0")/run_env.sh"
"$writer" "$work"

fail() { echo "FAILED ($section): $*"; exit 1; }
# Width and height from a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }
# A profile with the busy mod enabled: NAME SCALE HD
profile() {
  mkdir -p "$work/$1/config"
  printf 'hd_mode = %s\nscale = %s\nenabled_mods = ["busy"]\n' "$3" "$2" >"$work/$1/config/config.toml"
}
# Flies the busy mission: NAME FRAMES; the screenshot is flight-NAME-FRAMES.png.
fly() {
  local shot="$shots/flight-$1-$2.png" out
  out=$("$program" --data "$work/data" --mods "$work/mods" --profile-root "$work/$1" \
          --preview-mission busy:flight --smoke-frames "$2" --screenshot "$shot" --benchmark)
  echo "$1 $2: $out" | tee -a "$work/lines.txt" >>"$shots/flight-lines.txt"
  echo "$1 $2: $out"
  grep -qE "^benchmark renderer=[^ ]+ size=1280x720 scale=[1-4] hd=(true|false) startup_ms=[0-9.]+ samples=$(($2 - 6)) " \
    <<<"$out" || fail "benchmark line of $1"
  [ "$(png_size "$shot")" = "1280 720" ] || fail "$shot is $(png_size "$shot"), not 1280 x 720"
}

case $section in
scale1)
  profile s1 1 false
  frames=${frames:-600}
  fly s1 $((frames / 2))
  fly s1 "$frames"
  ! cmp -s "$shots/flight-s1-$((frames / 2)).png" "$shots/flight-s1-$frames.png" || fail "the flight stood still"
  ;;
scale4)
  profile s4 4 false
  export MORVAY_AUDIO_CAPTURE="$shots/flight-busy.wav" MORVAY_AUDIO_CAPTURE_SECONDS=10
  fly s4 "${frames:-600}"
  line=$(grep -oE "Audio capture: rate=44100 frames=[0-9]+ nonzero_samples=[0-9]+ file=$shots/flight-busy.wav" \
           "$work/lines.txt") || fail "capture line"
  captured=$(sed -E 's/.* frames=([0-9]+) .*/\1/' <<<"$line")
  [ "$(od -An -tu4 -j40 -N4 "$shots/flight-busy.wav" | tr -d ' ')" = $((captured * 4)) ] || fail "capture file"
  ;;
hd)
  profile s4 4 false
  profile hd4 4 true
  frames=${frames:-600}
  fly s4 "$frames"
  fly hd4 "$frames"
  ! cmp -s "$shots/flight-s4-$frames.png" "$shots/flight-hd4-$frames.png" || fail "HD art changed nothing"
  [ -d "$work/hd4/cache/hd-art-v1" ] || fail "no HD frame was derived"
  ;;
*)
  fail "unknown section"
  ;;
esac
echo "ok ($section)"
