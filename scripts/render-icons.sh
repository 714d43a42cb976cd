#!/usr/bin/env bash
# Renders the application icon (packaging/icons/add-dhl-docs.svg) to the PNG
# sizes desktops look for, packaging/icons/NN.png. Run after changing the SVG
# and commit the PNGs: the build and the install use them as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
ensure_packages librsvg2-bin

for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" packaging/icons/add-dhl-docs.svg \
    --output "packaging/icons/$size.png"
done
echo "render-icons: packaging/icons/{16,32,48,64,128,256}.png"
