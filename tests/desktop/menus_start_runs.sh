#!/usr/bin/env bash
# Smoke runs of the program on prepared profile roots, SDL's dummy drivers:
# each starts, shows its frames, writes its screenshot and leaves the
# per-user files exactly as they were. Then the walk driver types a pilot
# into the form with real events and leaves it.
#   menus_start_runs.sh MORVAY_VESK DESKTOP_MENUS_PROFILES DESKTOP_WALK [SCREENSHOT_DIR]
set -euo pipefail
program=$1
profiles=$2
walk=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shots=${4:-$work/shots}
mkdir -p "$shots"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset MORVAY_AUDIO_CAPTURE

# Every file of the per-user folders that the program may write, with its digest.
state() {
  local dirs=()
  for d in data config legacy; do [ -d "$1/$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -eq 0 ] || (cd "$1" && find "${dirs[@]}" -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

status=0
for kind in mismatch unreadable legacy; do
  root=$work/$kind
  "$profiles" "$work/data" "$root" "$kind"
  before=$(state "$root")
  if ! "$program" --data "$work/data" --profile-root "$root" --smoke-frames 3 \
       --screenshot "$shots/start-$kind.png" > "$work/$kind.out" 2>&1; then
    echo "FAIL $kind: the program failed"; cat "$work/$kind.out"; status=1; continue
  fi
  after=$(state "$root")
  if [ "$before" != "$after" ]; then
    echo "FAIL $kind: the per-user files changed"; diff <(echo "$before") <(echo "$after") || true; status=1
  fi
  if [ ! -s "$shots/start-$kind.png" ]; then echo "FAIL $kind: no screenshot"; status=1; fi
  echo "ok $kind"
done

if "$walk" pilot "$work/data" "$work/pilot" "$shots"; then
  echo "ok pilot form"
else
  echo "FAIL pilot form"; status=1
fi
[ -s "$shots/walk-pilot-form.png" ] || { echo "FAIL pilot form: no screenshot"; status=1; }
exit $status
