#!/usr/bin/env bash
# Renders the application icon from quorvane.svg into the files the builds
# use (with rsvg-convert and ImageMagick): quorvane-32.png (Qt, hicolor) and quorvane.ico (Windows, 32 x 32 in
# 256 colours and in full colour). Run after changing the picture; the
# results are kept in the repository so that builds need no renderer.
set -euo pipefail
cd "$(dirname "$0")"
rsvg-convert -w 32 -h 32 quorvane.svg -o quorvane-32.png
convert quorvane-32.png \( -clone 0 -colors 256 \) quorvane.ico
echo "make-icons: quorvane-32.png quorvane.ico"
