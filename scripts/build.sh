#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default build/). SANITIZE=ON adds AddressSanitizer and
# UndefinedBehaviorSanitizer; WERROR=ON makes warnings errors; BUILD_TYPE picks the CMake build
# type (default RelWithDebInfo); further CMake options may follow as arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DDELIMORA_SANITIZE="${SANITIZE:-OFF}" \
    -DDELIMORA_WERROR="${WERROR:-OFF}" \
    "$@" > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2
