#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
BUILD_DIR="$build" "$root/scripts/build.sh"
if [ -x "$build/bin/delimora" ]; then
    exec "$build/bin/delimora"
else
    exec "$build/bin/delimora-convert" --help
fi
