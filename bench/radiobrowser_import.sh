#!/usr/bin/env bash
# The station directory import end to end: starts tools/radiobrowser_sim.py with N stations on
# 127.0.0.1 and runs "loxanradio --update-catalogue" against it in a temporary user data folder,
# printing the command's own line, the wall time and the peak memory (GNU time).
# Usage: bench/radiobrowser_import.sh [BUILD_DIR] [STATIONS]   (defaults: build, 50000)
set -euo pipefail
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
cd "$(dirname "$0")/.."
build=${1:-build}
stations=${2:-50000}
work=$(mktemp -d)
python3 tools/radiobrowser_sim.py --port 0 --stations "$stations" --gzip > "$work/sim.out" &
sim=$!
trap 'kill $sim 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do grep -q listening "$work/sim.out" && break; sleep 0.1; done
base=$(sed -n 's/.*listening on //p' "$work/sim.out")
mkdir -p "$work/appdata"
APPDATA="$work/appdata" HOME="$work" XDG_DATA_HOME="$work/appdata" QT_QPA_PLATFORM=offscreen \
  LOXANRADIO_RADIO_BROWSER="$base" \
  /usr/bin/time -f "wall %e s, peak memory %M KB" "$build/bin/loxanradio" --update-catalogue
