#!/usr/bin/env bash
# The program under SDL's dummy drivers, one section per CTest:
#   mission  a preview flight: screenshot, benchmark line, nothing saved
#   screens  no frames asked for, the movie box, the main menu
#   capture  the capture WAV and its line
#   errors   the error texts, the program without its desktop module
#   screenshot  a pipe, a link and a failing write at the screenshot's path
#   walk     the walk driver: intro skipped, fullscreen toggled, settings written
#   menu     the main menu's smoke run with its benchmark line and pixels
#   draw     the walk driver's screens walk: a screenshot of each screen
#   no-display  no display and no driver named: each kind of run refuses
# Runs that look at other things than the picture's cost use a profile at
# scale 1: the window and the screenshot stay 1280 x 720.
# MV_DESKTOP_SHOTS=DIR keeps the screenshots and the capture for a look.
# usage: program_runs.sh SECTION MORVAY_VESK DESKTOP_WALK
set -euo pipefail
section=$1
program=$2
walk=$3
source "$(dirname "$0")/run_env.sh"
"$walk" data "$work/data"

fail() { echo "FAILED ($section): $*"; exit 1; }
expect_pixel() {  # FILE X Y "R G B A"
  local got
  got=$("$walk" png "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$1 at ($2, $3) is $got, not $4"
}
expect_size() {  # FILE "W H"
  local got
  got=$("$walk" png "$1")
  [ "$got" = "$2" ] || fail "$1 is $got, not $2"
}
small_profile() {
  mkdir -p "$1/config"
  printf 'scale = 1\n' > "$1/config/config.toml"
}
# Every file under a folder with its size and modification time, the cache
# folder left out: a smoke run saves no pilot and no settings, but the flight
# keeps its scaled sprites there.
listing() { find "$1" -path "$1/cache" -prune -o -type f -printf '%p %s %T@\n' 2>/dev/null | sort; }
run() { "$program" --data "$work/data" "$@"; }

case $section in
mission)
  # 120 frames: 114 samples, the 4:3 box with its lines at x 159 and 1120,
  # and the profile root exactly as it was.
  small_profile "$work/p"
  before=$(listing "$work/p")
  out=$(run --profile-root "$work/p" --preview-mission base:sector_1_wave_1 --smoke-frames 120 \
          --screenshot "$shots/mission.png" --benchmark)
  echo "$out"
  grep -qE '^benchmark renderer=[^ ]+ size=1280x720 scale=1 hd=false startup_ms=[0-9]+\.[0-9]{2} samples=114 work_p50_ms=' \
    <<<"$out" || fail "benchmark line"
  expect_size "$shots/mission.png" "1280 720"
  expect_pixel "$shots/mission.png" 159 360 "65 54 39 255"
  expect_pixel "$shots/mission.png" 1120 360 "65 54 39 255"
  [ "$(listing "$work/p")" = "$before" ] || fail "a smoke run wrote under the profile root: $(listing "$work/p")"
  ;;
screens)
  # No frames asked for: one frame is presented and shot, at the default
  # settings; too few frames for a benchmark line; nothing written.
  out=$(run --profile-root "$work/p0" --preview-mission base:sector_1_wave_1 --smoke-frames 0 \
          --screenshot "$shots/zero.png" --benchmark)
  [ -z "$out" ] || fail "fewer than 7 frames print no benchmark line: $out"
  expect_size "$shots/zero.png" "1280 720"
  expect_pixel "$shots/zero.png" 159 360 "65 54 39 255"
  [ -z "$(listing "$work/p0")" ] || fail "N = 0 wrote under the profile root"
  # A movie sits in the 4:3 box with black bands and no sidebars.
  small_profile "$work/p1"
  run --profile-root "$work/p1" --preview-cinematic landing --smoke-frames 3 --screenshot "$shots/movie.png"
  expect_size "$shots/movie.png" "1280 720"
  expect_pixel "$shots/movie.png" 100 360 "0 0 0 255"
  expect_pixel "$shots/movie.png" 159 360 "0 0 0 255"
  expect_pixel "$shots/movie.png" 1180 360 "0 0 0 255"
  # The main menu fills the 16:9 window: no black band at its sides.
  small_profile "$work/p2"
  run --profile-root "$work/p2" --smoke-frames 3 --screenshot "$shots/title.png"
  expect_size "$shots/title.png" "1280 720"
  for x in 2 100 1180 1277; do
    [ "$("$walk" png "$shots/title.png" "$x" 360)" != "0 0 0 255" ] || fail "the main menu is black at x $x"
  done
  ;;
capture)
  # 44100 Hz, stereo, 16-bit, with its line; the main menu's music sounds.
  small_profile "$work/p"
  out=$(MORVAY_AUDIO_CAPTURE="$shots/capture.wav" MORVAY_AUDIO_CAPTURE_SECONDS=2 \
          "$program" --data "$work/data" --profile-root "$work/p" --smoke-frames 150)
  echo "$out"
  grep -qE "^Audio capture: rate=44100 frames=[1-9][0-9]* nonzero_samples=[1-9][0-9]* file=$shots/capture.wav$" \
    <<<"$out" || fail "capture line"
  header=$(od -An -tx1 -N44 "$shots/capture.wav" | tr -d ' \n')
  [ "${header:0:8}" = 52494646 ] && [ "${header:16:8}" = 57415645 ] || fail "not a RIFF WAVE file"
  # PCM, 2 channels, 44100 Hz, 176400 bytes/s, 4-byte frames, 16 bits.
  [ "${header:40:32}" = 0100020044ac000010b1020004001000 ] || fail "WAV format is ${header:40:32}"
  frames=$(sed -E 's/.* frames=([0-9]+) .*/\1/' <<<"$out")
  data_bytes=$(od -An -tu4 -j40 -N4 "$shots/capture.wav" | tr -d ' ')
  [ "$data_bytes" = $((frames * 4)) ] || fail "data chunk of $data_bytes bytes for $frames frames"
  # A length that is not UTF-8 counts as absent: the default, and the run succeeds.
  out=$(MORVAY_AUDIO_CAPTURE="$work/latin.wav" MORVAY_AUDIO_CAPTURE_SECONDS=$'1\xe9' \
          "$program" --data "$work/data" --profile-root "$work/p" --smoke-frames 3) \
    || fail "a capture length that is not UTF-8 ended the run"
  grep -qE "^Audio capture: rate=44100 frames=[0-9]+ nonzero_samples=[0-9]+ file=$work/latin.wav$" <<<"$out" \
    || fail "capture line with a length that is not UTF-8: $out"
  [ -f "$work/latin.wav" ] || fail "no capture written with a length that is not UTF-8"
  ;;
errors)
  expect_error() {  # TEXT COMMAND...
    local text=$1 err
    shift
    if err=$("$@" 2>&1 >/dev/null); then fail "should have failed: $*"; fi
    grep -qF -- "$text" <<<"$err" || fail "expected '$text', got '$err'"
  }
  small_profile "$work/p"
  expect_error "unsupported screenshot format: $work/shot.bmp" \
    run --profile-root "$work/p" --smoke-frames 1 --screenshot "$work/shot.bmp"
  [ ! -e "$work/shot.bmp" ] || fail "a refused screenshot was written"
  expect_error "invalid digit" env MORVAY_AUDIO_CAPTURE="$work/c.wav" MORVAY_AUDIO_CAPTURE_SECONDS=abc \
    "$program" --data "$work/data" --profile-root "$work/p" --smoke-frames 1
  expect_error "capture duration must be 1–120 seconds" env MORVAY_AUDIO_CAPTURE="$work/c.wav" \
    MORVAY_AUDIO_CAPTURE_SECONDS=121 "$program" --data "$work/data" --profile-root "$work/p" --smoke-frames 1
  # No audio device: the run goes on silently and the capture fails at exit.
  expect_error "audio capture requires an available SDL output device" \
    env SDL_AUDIODRIVER=no-such-driver MORVAY_AUDIO_CAPTURE="$work/c.wav" \
    "$program" --data "$work/data" --profile-root "$work/p" --smoke-frames 1
  [ ! -e "$work/c.wav" ] || fail "a capture was written"
  expect_error "Saved mission base:nothing is unavailable" \
    run --profile-root "$work/p" --smoke-frames 1 --preview-mission base:nothing
  # SDL comes only with the desktop module: the program alone, without the
  # module beside it, flies headless and names the missing module's path.
  if readelf -d "$program" | grep NEEDED | grep -q SDL; then fail "the program links SDL"; fi
  mkdir "$work/alone"
  cp "$program" "$work/alone/"
  "$work/alone/$(basename "$program")" --data "$work/data" --profile-root "$work/p" --headless base:sector_1_wave_1 \
    --ticks 0 >/dev/null || fail "a headless run needed the desktop module"
  expect_error "cannot load the desktop module: $work/alone/morvay-vesk-desktop.so: cannot open shared object file" \
    "$work/alone/$(basename "$program")" --data "$work/data" --profile-root "$work/p" --smoke-frames 1
  ;;
screenshot)
  # The screenshot replaces what stands at its path, whole: a pipe never
  # blocks the run and gets nothing, a link is replaced and the file it
  # pointed to is untouched, and a write that fails part way leaves the old
  # picture and says why.
  small_profile "$work/p"
  mkfifo "$work/pipe.png"
  timeout 120 "$program" --data "$work/data" --profile-root "$work/p" --smoke-frames 2 --screenshot "$work/pipe.png" \
    || fail "the screenshot at a pipe blocked or failed"
  [ -f "$work/pipe.png" ] && [ ! -p "$work/pipe.png" ] || fail "the pipe was not replaced by the screenshot"
  expect_size "$work/pipe.png" "1280 720"
  printf '{"name": "Ann"}' > "$work/pilot-0000.json"
  ln -s "$work/pilot-0000.json" "$work/link.png"
  run --profile-root "$work/p" --smoke-frames 2 --screenshot "$work/link.png"
  [ "$(cat "$work/pilot-0000.json")" = '{"name": "Ann"}' ] || fail "the screenshot was written through the link"
  [ ! -L "$work/link.png" ] || fail "the link was not replaced by the screenshot"
  expect_size "$work/link.png" "1280 720"
  cp "$work/link.png" "$work/old.png"
  # A file size limit stands in for a full disk: the write fails part way.
  if err=$(ulimit -f 64; trap '' XFSZ; exec "$program" --data "$work/data" --profile-root "$work/p" \
             --smoke-frames 2 --screenshot "$work/link.png" 2>&1 >/dev/null); then
    fail "a screenshot over the size limit was reported written"
  fi
  grep -qxF "could not write screenshot $work/link.png: File too large" <<<"$err" || fail "size limit: $err"
  cmp -s "$work/old.png" "$work/link.png" || fail "a failed screenshot changed the old one"
  ;;
walk)
  # No settings yet: the walk's quit writes them, fullscreen on.
  "$walk" walk "$work/data" "$work/p" "$shots"
  grep -q '^fullscreen = true' "$work/p/config/config.toml" || fail "config.toml should hold fullscreen"
  ;;
menu)
  # The main menu at scale 1, 400 x 225 stretched 3.2 times into the window:
  # the rule under the title word (248, 57) in the dark frame colour, the
  # selected first row's accent mark (248, 63), the artwork in the corners.
  small_profile "$work/p"
  out=$(run --profile-root "$work/p" --smoke-frames 120 --screenshot "$shots/draw-smoke-title.png" --benchmark)
  echo "$out"
  grep -qE '^benchmark .* size=1280x720 scale=1 .*work_p50_ms=[0-9.]+ work_p95_ms=[0-9.]+' <<<"$out" \
    || fail "benchmark line"
  expect_size "$shots/draw-smoke-title.png" "1280 720"
  expect_pixel "$shots/draw-smoke-title.png" 1000 184 "65 79 85 255"
  expect_pixel "$shots/draw-smoke-title.png" 797 220 "237 180 105 255"
  for corner in "1 1" "1278 1" "1 718" "1278 718"; do
    # shellcheck disable=SC2086
    [ "$("$walk" png "$shots/draw-smoke-title.png" $corner)" != "0 0 0 255" ] || fail "black corner at $corner"
  done
  ;;
no-display)
  # No display and no windowless driver named: SDL falls back to a driver
  # that shows nothing, and the window, a smoke run and a preview each end at
  # once with exit 1 and the way on, having written nothing. Where SDL finds a
  # real display device without these variables (a console's KMS/DRM), there
  # is nothing to refuse: that is a skip, never a pass.
  unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
  case $("$walk" video-driver) in
  offscreen | dummy | evdev | none) ;;
  *)
    echo "skipped: SDL finds a display here without DISPLAY or WAYLAND_DISPLAY"
    exit 77
    ;;
  esac
  mkdir -p "$work/p"
  advice='no display found (set DISPLAY or WAYLAND_DISPLAY, run under xvfb-run, or name SDL_VIDEODRIVER=dummy'
  advice+=' for a run without a window; --headless flies a mission without one): '
  for options in "--smoke-frames 3" "--preview-mission base:sector_1_wave_1 --smoke-frames 3" ""; do
    status=0
    # shellcheck disable=SC2086
    err=$(timeout 120 "$program" --data "$work/data" --profile-root "$work/p" $options 2>&1 >/dev/null) || status=$?
    [ "$status" = 1 ] || fail "'$options' ended with $status, not 1: $err"
    grep -qF -- "$advice" <<<"$err" || fail "'$options' said '$err'"
  done
  [ -z "$(listing "$work/p")" ] || fail "a run without a display wrote under the profile root: $(listing "$work/p")"
  ;;
draw)
  "$walk" screens "$work/data" "$work/p" "$shots" || fail "the screens walk"
  for shot in title hangar shop missions options mods diagnostics paused report; do
    expect_size "$shots/draw-$shot.png" "1280 720"
  done
  ;;
*)
  fail "unknown section"
  ;;
esac
echo "1 passed, 0 failed"
