#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file in
# src/ and fails on any warning. It needs only the compile database of a
# configured build folder: the sources parse without building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

build=build/tidy
# Configured every time, so files added or moved since are in the database.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVIGILOR_TESTS=OFF -DVIGILOR_BENCH=OFF >/dev/null

# One file per clang-tidy, its report printed in one piece, without the
# "N warnings generated." counts that include the ones filtered out.
tidy_one() {
  local out rc=0
  out=$(clang-tidy -p "$build" --quiet --warnings-as-errors='*' "$1" 2>&1) || rc=$?
  printf '%s\n' "$out" | grep -v -E '^$|^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' || true
  return "$rc"
}
export -f tidy_one
export build

echo "== clang-tidy"
git ls-files -z 'src/*.cpp' | xargs -0 -n 1 -P "$(nproc)" bash -c 'tidy_one "$1"' tidy_one
echo "clang-tidy found nothing."
