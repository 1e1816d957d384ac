#!/usr/bin/env bash
# Fuzzes the transformation under AddressSanitizer and UndefinedBehaviorSanitizer for a bounded
# time (FUZZ_SECONDS, default 120), starting from seeds made of the sample files and the inputs
# of faults found before (fuzz/regressions/). Installs clang and its runtime when missing.
# Findings are written to $FUZZ_DIR/findings; the corpus grown in
# $FUZZ_DIR/corpus is kept for the next run. Further arguments go to the fuzzer.
#   FUZZ_SECONDS=3600 scripts/fuzz.sh           # longer
#   scripts/fuzz.sh -jobs=2 -workers=2           # more processes
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${FUZZ_DIR:-$build/fuzz}"
seconds="${FUZZ_SECONDS:-120}"

"$root/scripts/install-deps.sh" clang-14 libclang-rt-14-dev libxml2-dev cmake make

mkdir -p "$build"
(cd "$root" && cmake --preset fuzz -B "$build") > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2 --target transform_fuzzer

# Seeds: each sample file behind a few option prefixes. The first byte holds the header-row
# option (bit 0), row tags at the start (bit 1), the separator's length (bits 2-3) and quoted
# fields (bit 4); then come
# the separator's bytes, two bytes of where row tags switch, the pause interval and the block size.
seeds="$work/seeds"
mkdir -p "$seeds" "$work/corpus" "$work/findings"
for sample in "$root"/Samples/*; do
    name="$(basename "$sample")"
    for separator in ',' ';' $'\t'; do
        for flags in 7 4 23; do
            for block in 0 6; do
                seed="$seeds/$name-$(printf '%d-%d-%d' "'$separator" "$flags" "$block")"
                { printf "\\$(printf '%03o' "$flags")%s\\000\\001\\003\\$(printf '%03o' "$block")" "$separator"
                  cat "$sample"; } > "$seed"
            done
        done
    done
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/fuzz/transform_fuzzer" "$work/corpus" "$seeds" "$root/fuzz/regressions" \
    -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$@"
