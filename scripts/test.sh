#!/usr/bin/env bash
# Installs what is missing, builds everything under the address and
# undefined-behaviour sanitizers, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

# Mesa and the test programs write caches under HOME; keep them out of the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
       XDG_DATA_HOME="$scratch/data" TMPDIR="$scratch"

# Includes against the layer table in docs/architecture.md: cheap, so first.
python3 tools/check_layers.py

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

# The shipped content, as the game's own checker sees it (docs/command-line.md).
for f in assets/scenes/*.json assets/levels/*.json; do
  build/asan/app/era-runway check "$f"
done

# The scene loader under libFuzzer for a bounded minute (clang's fuzz preset).
bash scripts/fuzz.sh 60

# The browser build, played in headless Chromium (installs Emscripten and Chromium if missing).
bash scripts/web-test.sh

# Window tests need a display: give them a virtual one. The unit and play tests
# run last, so their summary is the run's closing line.
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s '-screen 0 540x960x24' ctest --preset asan -j "$jobs"
else
  echo "xvfb-run not found: window tests will skip"
  ctest --preset asan -j "$jobs"
fi
