#!/usr/bin/env bash
# Builds the Debian package loxanradio_<version>_amd64.deb and shows its control data and contents.
# Usage: bash scripts/build-deb.sh [BUILD_DIR]   (default: build-deb; the .deb is left in BUILD_DIR)
# Install it with: sudo apt install ./BUILD_DIR/loxanradio_*_amd64.deb
set -euo pipefail

cd "$(dirname "$0")/.."
build="${1:-build-deb}"
jobs="${LOXANRADIO_JOBS:-2}"

# A new folder builds without tests and benchmarks; an existing one is reused as it is. Either way
# cpack installs only what the line after builds, not the whole "all" target.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOXANRADIO_BUILD_TESTS=OFF -DLOXANRADIO_BUILD_BENCH=OFF
fi
cmake -S . -B "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target loxanradio LXPlayer lxplay lx_skins lx_bundled_package
(cd "$build" && cpack -G DEB)

deb=$(ls -t "$build"/loxanradio_*_amd64.deb | head -n 1)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "built $deb"
