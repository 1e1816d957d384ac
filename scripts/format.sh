#!/usr/bin/env bash
# Formats every C++ file of the project with its .clang-format; --check only reports the files
# that would change and fails if there are any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# Files not yet added to git are formatted too, so that a new file is right from its first commit.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
