#!/usr/bin/env bash
# The scaled-sprite cache under a preview flight, on SDL's dummy drivers: a
# cache folder that takes no files, or a plain file in the folder's place,
# never ends the flight and is told once with its path; a damaged cache file
# is good again after the next run.
# usage: sprite_cache_runs.sh MORVAY_VESK DESKTOP_MODULE DESKTOP_WALK
set -euo pipefail
program=$1
module=$2
walk=$3
source "$(dirname "$0")/run_env.sh"
data=$work/data
"$walk" data "$data"

fail() { echo "FAILED: $*"; exit 1; }
small_profile() {
  mkdir -p "$1/config"
  printf 'scale = 1\n' > "$1/config/config.toml"
}
# A preview flight as a player starts it; its standard error goes to $err.
flight() {  # PROFILE SHOT [RUNNER...]
  local profile=$1 shot=$2
  shift 2
  "$@" "$program" --data "$data" --profile-root "$profile" --preview-mission base:sector_1_wave_1 \
    --smoke-frames 30 --screenshot "$shot" 2>"$err" || fail "the flight ended: $(cat "$err")"
  [ -s "$shot" ] || fail "no screenshot at $shot"
}
err=$work/err.txt
told="Sprites not cached on disk this run: "

# A first flight fills the cache and tells nothing.
small_profile "$work/p"
flight "$work/p" "$shots/cache-first.png"
[ ! -s "$err" ] || fail "a working cache told: $(cat "$err")"
sprites=$work/p/cache/sprites
mapfile -t files < <(find "$sprites" -name '*.json' | sort)
[ "${#files[@]}" -ge 3 ] || fail "only ${#files[@]} sprite files"

# Damaged files are replaced by the next flight: cut short, garbage, another size.
for f in "${files[@]:0:3}"; do cp "$f" "$f.good"; done
truncate -s 10 "${files[0]}"
printf 'garbage' > "${files[1]}"
printf '{"width":1,"height":1,"pixels":[0]}' > "${files[2]}"
flight "$work/p" "$shots/cache-damaged.png"
for f in "${files[@]:0:3}"; do cmp -s "$f" "$f.good" || fail "$f was not replaced"; done

# A cache folder that takes no files: a player without rights to it. Root
# writes anywhere, so root runs the flight as nobody, from folders nobody
# can reach: the work folder opened to all, or one below /tmp where the work
# folder lies in a private one. The program and its desktop module are run
# as copies there, since the build tree may lie in a private folder too
# (root's home, a mktemp -d).
open=$work
runner=()
if [ "$(id -u)" = 0 ]; then
  runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chmod a+rx "$work"
  if ! "${runner[@]}" test -x "$work"; then
    open=$(mktemp -d /tmp/sprite-cache-runs.XXXXXX)
    trap 'rm -rf "$work" "$open"' EXIT
    chmod a+rx "$open"
  fi
  mkdir "$open/bin"
  cp "$program" "$module" "$open/bin/"
  program=$open/bin/$(basename "$program")
  [ "$open" = "$work" ] || cp -r "$data" "$open/data"
  data=$open/data
  chmod -R a+rX "$open/bin" "$data"
fi
small_profile "$open/ro"
mkdir -p "$open/ro/cache/sprites" "$open/ro-shots"
chmod -R a+rX "$open/ro"
chmod a-w "$open/ro/cache/sprites"
[ -z "${runner[*]}" ] || chown nobody "$open/ro-shots"
flight "$open/ro" "$open/ro-shots/cache-read-only.png" "${runner[@]}"
[ "$(wc -l <"$err")" = 1 ] || fail "told other than once: $(cat "$err")"
grep -qE "^${told}cannot write $open/ro/cache/sprites/[0-9a-f]{64}\.json: Permission denied\$" "$err" \
  || fail "read-only folder told as: $(cat "$err")"

# A plain file where the cache folder, or the folder above it, should be.
for taken in cache/sprites cache; do
  profile=$work/taken-${taken//\//-}
  small_profile "$profile"
  mkdir -p "$(dirname "$profile/$taken")"
  printf 'x' > "$profile/$taken"
  flight "$profile" "$shots/cache-taken-${taken//\//-}.png"
  [ "$(wc -l <"$err")" = 1 ] || fail "told other than once: $(cat "$err")"
  grep -qF "${told}cannot create $profile/cache/sprites: " "$err" || fail "$taken as a file told as: $(cat "$err")"
  [ "$(cat "$profile/$taken")" = x ] || fail "the file at $taken was changed"
done
echo "1 passed, 0 failed"
