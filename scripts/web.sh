#!/usr/bin/env bash
# Builds the browser version and serves it on this machine.
#   bash scripts/web.sh              build into build/web, serve on 127.0.0.1:8080
#   bash scripts/web.sh --port 9000  another port
#   bash scripts/web.sh --build-only build, print where it is, do not serve
# Installs Emscripten (and the browser test's Chromium) first if missing.
set -euo pipefail
cd "$(dirname "$0")/.."

port=8080
serve=1
while (($#)); do
  case "$1" in
    --port) port="${2:?--port needs a number}"; shift 2 ;;
    --build-only) serve=0; shift ;;
    *) echo "web.sh: unknown argument $1 (try --port N or --build-only)" >&2; exit 2 ;;
  esac
done

if ! command -v emcc >/dev/null || ! command -v chromium >/dev/null ||
   [[ ! -d tools/web/node_modules ]]; then
  bash scripts/install-deps.sh --web
fi

# emcc's own JavaScript tools look for their modules (acorn) there.
export NODE_PATH=/usr/share/nodejs
out=build/web
if [[ ! -f "$out/build.ninja" ]]; then
  emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$out" --target era-runway-web era-empty-page -j "$(nproc 2>/dev/null || echo 2)"

site="$out/app"
echo "built: $site/index.html ($(stat -c %s "$site/era-runway.wasm") bytes .wasm," \
     "$(stat -c %s "$site/era-runway.js") bytes .js, $(stat -c %s "$site/era-runway.data") bytes of assets)"
((serve)) || exit 0

echo "serving Era Runway at http://127.0.0.1:$port/  (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
