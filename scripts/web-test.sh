#!/usr/bin/env bash
# The browser test: builds the web version, serves it on a free port of
# 127.0.0.1, and plays it in headless Chromium through Playwright
# (tests/web/play.test.mjs). Saves a mid-level screenshot in build/web/ (with
# ERA_SHOTS_DIR=docs/screenshots, over the README's one instead), prints
# the .wasm + .js size and the time to the first drawn frame, and exits
# non-zero if any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if ! command -v emcc >/dev/null || ! command -v chromium >/dev/null ||
   ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  bash scripts/install-deps.sh --web
fi

# Chromium and Mesa write caches under HOME; keep them out of the user's, but
# let npm keep its download cache where it always is.
export npm_config_update_notifier=false
export npm_config_cache="${npm_config_cache:-${HOME:-/tmp}/.npm}"
scratch=$(mktemp -d)
server=""
cleanup() {
  if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
       XDG_DATA_HOME="$scratch/data" TMPDIR="$scratch"

bash scripts/web.sh --build-only
site="$root/build/web/app"

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$scratch/server.log" 2>&1 &
server=$!
url="http://127.0.0.1:$port/"
python3 - "$url" <<'PY'
import sys, time, urllib.request
for _ in range(100):
    try:
        urllib.request.urlopen(sys.argv[1], timeout=2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit("the page server did not start")
PY
echo "testing $url"

shots="${ERA_SHOTS_DIR:-$root/build/web}"
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"  # the test runs in tests/web: a relative folder would land there
metrics="$root/build/web/metrics.json"
rm -f "$metrics"
status=0
(cd tests/web && ERA_WEB_URL="$url" ERA_SCREENSHOT="$shots/web-mid-level.png" \
   ERA_WEB_METRICS="$metrics" node play.test.mjs) || status=$?

wasm=$(stat -c %s "$site/era-runway.wasm")
js=$(stat -c %s "$site/era-runway.js")
echo "size: era-runway.wasm $wasm + era-runway.js $js = $((wasm + js)) bytes" \
     "($(( (wasm + js + 512) / 1024 )) KiB; assets $(stat -c %s "$site/era-runway.data") bytes)"
brotli_size() { if command -v brotli >/dev/null; then brotli -c -q 11 "$1" | wc -c; else echo "?"; fi; }
echo "brotli: era-runway.wasm $(brotli_size "$site/era-runway.wasm") + era-runway.js $(brotli_size "$site/era-runway.js")" \
     "bytes; assets $(brotli_size "$site/era-runway.data") bytes"
if [[ -f "$metrics" ]]; then
  python3 - "$metrics" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
print(f"first drawn frame: {m['firstFrameMs']:.0f} ms after navigation, an empty WebGL 2 page's "
      f"{m['emptyFirstFrameMs']:.0f} ms: {m['ratio']:.2f}x (headless Chromium, software WebGL, medians of 5 fresh visits)")
print("  of which: " + ", ".join(f"{k[:-2]} {v} ms" for k, v in m["breakdown"].items()))
PY
fi
exit "$status"
