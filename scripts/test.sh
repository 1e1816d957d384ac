#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. PRESET and BUILD_DIR are those
# of scripts/build.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="${PRESET:-default}"
if [ "$preset" = default ]; then
    build="${BUILD_DIR:-$root/build}"
else
    build="${BUILD_DIR:-$root/build-$preset}"
fi
"$root/scripts/install-deps.sh"
PRESET="$preset" BUILD_DIR="$build" "$root/scripts/build.sh"
(cd "$root" && ctest --preset "$preset" --test-dir "$build")
