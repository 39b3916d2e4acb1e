#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it (a window; with no
# display it says so and plays one level headless). Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target era-runway
exec ./build/release/app/era-runway "$@"
