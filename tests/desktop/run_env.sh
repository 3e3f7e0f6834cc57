# Sourced by the desktop's program runs: a scratch folder removed on exit that
# holds the per-user folders (nothing of the tester's own is read or written),
# SDL's dummy drivers, no capture left over from the caller's environment, and
# the folder for screenshots ($shots; MV_DESKTOP_SHOTS=DIR keeps them).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_DATA_HOME="$work/xdg-data" XDG_CACHE_HOME="$work/xdg-cache"
unset MORVAY_AUDIO_CAPTURE MORVAY_AUDIO_CAPTURE_SECONDS
shots=${MV_DESKTOP_SHOTS:-$work/shots}
mkdir -p "$shots"
