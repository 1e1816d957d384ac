#!/usr/bin/env bash
# Runs the README's GNU parallel command for the local cores over a tree of a few hundred files
# and checks that it writes byte for byte what one delimora-convert run over the same tree writes.
#   scripts/check-parallel.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
command -v parallel > /dev/null || { echo "check-parallel: GNU parallel is not installed (scripts/install-deps.sh)"; exit 1; }
[ -x "$build/bin/delimora-convert" ] || { echo "check-parallel: no $build/bin/delimora-convert"; exit 1; }
export PATH="$build/bin:$PATH"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 300 files in 12 folders: sizes from a header alone to a few thousand lines, UTF-8 with
# characters beyond ASCII, Windows-1252, CR LF line ends, markup in values.
for folder in $(seq 1 12); do
    mkdir -p "$work/one/data/part$folder/deep"
    for number in $(seq 1 25); do
        file="$work/one/data/part$folder"
        [ $((number % 5)) -eq 0 ] && file="$file/deep"
        file="$file/f$number.csv"
        lines=$(((folder * 37 + number * 53) % 400 * (number % 7 + 1)))
        awk -v lines="$lines" -v seed="$folder$number" 'BEGIN {
            printf "id,name,price & tax,note\r\n"
            for (i = 1; i <= lines; i++)
                printf "%d,caf\xc3\xa9 %d,%d.%02d,<b>%s</b>\r\n", i, (i * seed) % 997, i % 89, i % 100, (i % 3 ? "a" : "")
        }' > "$file"
    done
    printf 'Stra\xdfe,Preis\nHaupt,\x80 5\n' > "$work/one/data/part$folder/latin.csv"
done
cp -a "$work/one" "$work/many"

(cd "$work/one" && delimora-convert -q -j 1 -e csv data)

# The command of the README, on two cores.
(cd "$work/many" && find data -type f -name '*.csv' -print0 | parallel -0 -X -j 2 delimora-convert -q -j 1)

inputs="$(cd "$work/one" && find data -name '*.csv' | wc -l)"
outputs="$(cd "$work/one" && find data -name '*.xml' | wc -l)"
[ "$inputs" -eq "$outputs" ] || { echo "check-parallel: $outputs results for $inputs inputs"; exit 1; }
diff -r "$work/one" "$work/many"
echo "check-parallel: $outputs results of parallel -j 2 identical to one delimora-convert run"
