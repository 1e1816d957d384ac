#!/usr/bin/env bash
# Configures with a preset of CMakePresets.json and builds. PRESET picks it (default "default",
# into build/; another preset builds into build-PRESET); BUILD_DIR puts the build elsewhere.
# WERROR=ON makes warnings errors, SANITIZE=ON adds AddressSanitizer and
# UndefinedBehaviorSanitizer, BUILD_TYPE sets the CMake build type (each given only when set);
# further CMake options may follow as arguments.
#   scripts/build.sh
#   WERROR=ON BUILD_DIR=/tmp/b scripts/build.sh -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
#   PRESET=portable scripts/build.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="${PRESET:-default}"
if [ "$preset" = default ]; then
    build="${BUILD_DIR:-$root/build}"
else
    build="${BUILD_DIR:-$root/build-$preset}"
fi
options=()
[ -z "${BUILD_TYPE:-}" ] || options+=("-DCMAKE_BUILD_TYPE=$BUILD_TYPE")
[ -z "${SANITIZE:-}" ] || options+=("-DDELIMORA_SANITIZE=$SANITIZE")
[ -z "${WERROR:-}" ] || options+=("-DDELIMORA_WERROR=$WERROR")
(cd "$root" && cmake --preset "$preset" -B "$build" "${options[@]}" "$@") > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2
