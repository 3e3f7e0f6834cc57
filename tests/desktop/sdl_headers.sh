#!/usr/bin/env bash
# Fails when a source outside the desktop's platform layer (and outside the
# desktop tests, which drive SDL) includes an SDL header.
# usage: sdl_headers.sh REPOSITORY_ROOT
set -euo pipefail
cd "$1"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL' \
          --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.cc' \
          src bench fuzz tests 2>/dev/null |
        grep -vE '^(src/desktop/platform|tests/desktop)/' || true)
if [ -n "$found" ]; then
  echo "SDL headers outside src/desktop/platform/:"
  echo "$found"
  exit 1
fi
echo "no SDL header outside src/desktop/platform/"
