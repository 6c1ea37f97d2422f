#!/usr/bin/env bash
# Installs what the program needs, builds it in Release and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUN_BUILD_DIR:-$here/build/release}"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUN_BUILD_TESTS=OFF -DZUN_BUILD_BENCH=OFF
cmake --build "$build" --target Zunmerkvale -j "$(nproc)"
exec "$build/Zunmerkvale"
