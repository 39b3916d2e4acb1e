#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping what is already there.
#   scripts/install-deps.sh            build, game and tests
#   scripts/install-deps.sh --web      also the browser build and its test
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libglm-dev libstb-dev libsqlite3-dev nlohmann-json3-dev fonts-dejavu-core unicode-data
  libopenal-dev libopenal1 sox zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libtweeny-dev libsimdjson-dev  # peers the benchmarks measure against; never linked into the game
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool imagemagick libgl1-mesa-dri libegl1 libgles2 mesa-utils
)
if [[ "${1:-}" == "--web" ]]; then
  # npm fetches the test's driver over https, trusting the system's certificates.
  packages+=(emscripten chromium nodejs ca-certificates python3 brotli)
  # A Node.js from elsewhere may bring its own npm; Debian's would replace that Node.
  if ! command -v npm >/dev/null; then packages+=(npm); fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ "${1:-}" == "--web" ]]; then
  # The browser build's JavaScript minifier (the Closure Compiler emcc runs), from npm.
  (cd "$(dirname "$0")/../tools/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
