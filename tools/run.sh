#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Vigilor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVIGILOR_TESTS=OFF -DVIGILOR_BENCH=OFF >/dev/null
cmake --build build/release --target vigilor
exec build/release/src/app/vigilor
