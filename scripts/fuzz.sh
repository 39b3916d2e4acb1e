#!/usr/bin/env bash
# Fuzzes the scene loader for a bounded time: builds the fuzz preset (clang-14,
# libFuzzer, address and undefined-behaviour sanitizers) and runs
# era_scene_fuzzer on a seed corpus of every scene, level and fixture file.
# The target serves the level files from memory; the JSON library, the
# loader's text passes and the standard library carry no coverage hooks
# (fuzz/coverage_ignore.txt).
#
#   scripts/fuzz.sh          60 seconds (what CI runs)
#   scripts/fuzz.sh 900      longer, by hand
#
# One fuzzing process per core, at most ERA_FUZZ_JOBS (2, as CI has): CI runs
# this stage alone, and the processes share one corpus folder. The first
# schedules inputs by what they reach alone, as libFuzzer does by default, so
# most of its time goes to the main scene and its mutations (a full build of
# it is some 40 ms under the sanitizers). The others also weigh each input by
# how fast it runs (-entropic_scale_per_exec_time: up to 30 times the turns for
# a fast input), so they run small scenes and fragments of large ones, about
# 5,000 a second, and give the main scene a seventeenth of the turns. Two of
# the first kind covered 90,000-130,000 inputs a minute; two of the second a
# million, but reaching 8% fewer features; one of each covers about 500,000
# and reaches more than two of the first kind did (docs/reliability.md).
#
# A crash, hang, leak, memory blow-up or sanitizer report is a finding: the
# input is copied to tests/fixtures/fuzz/ (the reliability tests replay every
# file there, expecting a SceneError) and the script exits non-zero. Commit the
# input together with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
workers=${ERA_FUZZ_JOBS:-2}
((workers > jobs)) && workers=$jobs

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target era_scene_fuzzer era_compact_json -j "$jobs"
fuzzer=$PWD/build/fuzz/fuzz/era_scene_fuzzer
compact=build/fuzz/fuzz/era_compact_json

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$work/findings"
# Folder names become part of the file name, so no two seeds collide. The
# game's own files, and the golden copies of earlier content, go in without
# whitespace: the main scene (it reaches the most code) then costs a third as
# much per run, and the largest seed sets how long mutations may grow. Other
# fixtures go in as they are, odd spacing and duplicate keys included. Level
# files get a scene name, so that they build as scenes of their own. The
# golden copies stay although the main scene is there already: the old content
# takes paths the new does not (without them a minute reached fewer features,
# and covered fewer inputs, the main scene having more of the turns).
find assets tests/fixtures -name '*.json' | sort | while IFS= read -r f; do
  seed="$work/seeds/$(printf '%s' "$f" | tr '/' '_')"
  case "$f" in
    assets/levels/* | tests/fixtures/golden/levels/*) "$compact" "$f" "$seed" --scene ;;
    assets/* | tests/fixtures/golden/*) "$compact" "$f" "$seed" ;;
    *) cp "$f" "$seed" ;;
  esac
done

status=0
# A short allocation stack per heap block: recording 30 frames for each of the
# thousands of allocations a build of the main scene makes was a third of its
# run. Findings still stop with the full stack of the fault, and the reliability
# tests replay each one under the asan preset with every frame.
export ASAN_OPTIONS="malloc_context_size=4${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Each process writes its log as fuzz-<n>.log; the first keeps libFuzzer's
# own schedule (see the top).
pids=()
for ((n = 0; n < workers; n++)); do
  schedule=()
  if ((n > 0)); then schedule=(-entropic_scale_per_exec_time=1); fi
  "$fuzzer" "${schedule[@]}" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" "$work/seeds" \
    >"$work/fuzz-$n.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=$?
done
cat "$work"/fuzz-*.log >"$work/log"

shopt -s nullglob
findings=("$work"/findings/*)
if ((${#findings[@]})); then
  mkdir -p tests/fixtures/fuzz
  for f in "${findings[@]}"; do
    cp "$f" tests/fixtures/fuzz/
    echo "fuzz: finding kept as tests/fixtures/fuzz/$(basename "$f")"
  done
  tail -n 60 "$work/log"
  exit 1
fi
if ((status != 0)); then
  tail -n 60 "$work/log"
  echo "fuzz: the fuzzer stopped with status $status"
  exit "$status"
fi
# The processes' figures together: inputs and inputs per second summed, the largest memory.
awk '/^stat::number_of_executed_units:/ {units += $2}
     /^stat::average_exec_per_sec:/ {rate += $2}
     /^stat::peak_rss_mb:/ {if ($2 > rss) rss = $2}
     END {printf "fuzz: %d inputs, %d per second, in %d processes of at most %d MB\n", units, rate, n, rss}' \
  n="$workers" "$work"/fuzz-*.log
echo "fuzz: no findings in ${seconds}s"
