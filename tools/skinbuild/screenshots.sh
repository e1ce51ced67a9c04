#!/usr/bin/env bash
# Pictures of every bundled skin drawn by the program itself, for docs/screenshots/:
#   tools/skinbuild/screenshots.sh BUILD_DIR [OUT_DIR]
# Each picture is a fresh first start (a temporary user folder, the bundled catalogue), offscreen.
set -euo pipefail
build=$(cd "${1:?usage: screenshots.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$(dirname "$0")/../../docs/screenshots}
mkdir -p "$out"
program="$build/bin/loxanradio"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export APPDATA="$home/appdata" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
shot() {  # shot NAME ARGS...
  local name=$1; shift
  "$program" --screenshot "$out/$name.png" "$@" 2>/dev/null
  echo "$out/$name.png"
}
for zip in "$build"/bin/skin/*.zip; do
  skin=$(basename "$zip" .zip)
  for tab in 0 1 2; do shot "$skin-tab$tab" --skin "$skin.zip" --tab "$tab"; done
  shot "$skin-menu" --skin "$skin.zip" --menu
  if "$program" --help | grep -q -- --skin-window; then shot "$skin-skin-window" --skin "$skin.zip" --skin-window; fi
done
