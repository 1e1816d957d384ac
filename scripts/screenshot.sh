#!/usr/bin/env bash
# Builds the program and takes docs/screenshot.png and docs/screenshot-dark.png of its window,
# and docs/end-of-run*.png of the message that ends a run, under a light and a dark colour
# scheme, on a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
BUILD_DIR="$build" "$root/scripts/build.sh"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/tools/delimora-screenshot"
echo "Wrote $root/docs/screenshot.png, screenshot-dark.png, end-of-run.png and end-of-run-dark.png"
