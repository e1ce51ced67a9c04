#!/bin/sh
# Renders the application icon's PNG sizes from loxanradio.svg (rsvg-convert from librsvg2-bin).
# The PNGs are kept in the tree: the program embeds them and installs them as hicolor icons.
set -eu
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w "$s" -h "$s" loxanradio.svg -o "loxanradio-$s.png"
done
