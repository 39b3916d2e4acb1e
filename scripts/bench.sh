#!/usr/bin/env bash
# Builds the release preset and prints every performance figure of the README's
# "Performance" section: each benchmark program in build/release/bench, then
# the peak memory of 100 headless levels (advancing in place, and reloading the
# scene) and of the window build under Xvfb. Extra arguments go to every
# benchmark program (for example --benchmark_filter=Frame).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target era-runway era_benchmarks

echo "== machine"
echo "cpu:   $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), nproc $(nproc)"
echo "date:  $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load:  $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"

# Without a display, programs run under Xvfb, so the window build's benchmarks can open one.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 720x1280x24")
fi
for program in build/release/bench/*_bench build/release/bench/*-bench; do
    [ -x "$program" ] || continue
    echo
    echo "== $(basename "$program")"
    "${display[@]}" "$program" --benchmark_counters_tabular=true "$@"
done

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# Peak resident memory (getrusage's maxrss, as GNU time reports it) and wall time
# of one run of the game. `wrap` goes before the timer (xvfb-run), so the figure
# is the game's own and not the X server's.
wrap=()
peak() {
    local label=$1
    shift
    local report="$data/time.txt"
    if ! "${wrap[@]}" /usr/bin/time -v -o "$report" "$@" >"$data/out.txt" 2>&1; then
        echo "$label: the run failed:"
        tail -5 "$data/out.txt"
        return 1
    fi
    local kb wall
    kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$report")
    wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report")
    awk -v l="$label" -v kb="$kb" -v w="$wall" -v s="$(tail -1 "$data/out.txt")" \
        'BEGIN { printf "%-40s peak %6.1f MiB   wall %s   (%s)\n", l, kb / 1024, w, s }'
}

echo
echo "== peak memory"
game=build/release/app/era-runway
# 100 levels take about 3000 s of game time: past the headless default cap of 600 s.
peak "headless, 1 level" \
    "$game" --headless --autoplay right --levels 1 --data-dir "$data/one"
peak "headless, 100 levels, --next advance" \
    "$game" --headless --autoplay right --levels 100 --next advance --max-seconds 100000 --data-dir "$data/advance"
peak "headless, 100 levels, --next reload" \
    "$game" --headless --autoplay right --levels 100 --next reload --max-seconds 100000 --data-dir "$data/reload"
# The window build runs at its frame rate, so one level takes about half a minute.
if command -v xvfb-run >/dev/null; then
    wrap=(xvfb-run -a -s "-screen 0 720x1280x24")
    peak "window (Xvfb, software GL), 1 level" \
        "$game" --autoplay right --levels 1 --data-dir "$data/window"
    wrap=()
else
    echo "window: xvfb-run is missing (apt-get install xvfb)"
fi
