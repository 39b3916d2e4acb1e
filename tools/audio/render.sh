#!/usr/bin/env bash
# Regenerates every sound under assets/audio/ from the scripts beside this file.
# Content tool only: the game's build and tests never run it.
#   tools/audio/render.sh            everything
#   tools/audio/render.sh music      the era loops only (or: music 1920s 2010s ...)
#   tools/audio/render.sh sfx        the effects only
# Needs (Debian): fluidsynth fluid-soundfont-gm vorbis-tools sox python3-numpy
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
what=${1:-all}
shift || true
sf2=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
py=${PYTHON:-python3}
music_rms=-20   # music sits under the effects
sfx_rms=-14
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in fluidsynth oggenc sox; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing (see the comment at the top)" >&2; exit 1; }
done
[[ -f "$sf2" ]] || { echo "render.sh: no soundfont at $sf2 (install fluid-soundfont-gm or set SOUNDFONT)" >&2; exit 1; }
"$py" -c "import numpy" 2>/dev/null || { echo "render.sh: $py has no numpy (python3-numpy)" >&2; exit 1; }

# Renders a MIDI file; fails on a clipped render instead of levelling a distorted one.
synth() { # midi wav rate
  fluidsynth -ni -q -R 1 -C 1 -g 0.25 -r "$3" -o synth.polyphony=256 -F "$2" "$sf2" "$1" >/dev/null 2>&1
  local peak
  peak=$(sox "$2" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  if awk -v p="$peak" 'BEGIN {exit !(p >= 0.999)}'; then
    echo "render.sh: $1 clips in the synthesiser; lower its volumes" >&2; exit 1
  fi
}

# Levels and encodes; the codec adds a little to the peaks, so a file whose decoded peak is
# over -1 dBFS is levelled again with a lower limiter ceiling, and if the limiter cannot
# hold it (noise-like sounds), at a lower loudness, until it is not. check.sh shows the result.
encode() { # in.wav target_rms out.ogg quality
  local ceiling=-1.5 target=$2 peak over
  for try in 1 2 3 4 5 6 7 8 9 10; do
    "$py" "$here/wavtools.py" level "$1" "$work/levelled.wav" "$target" "$ceiling"
    oggenc -Q -q "$4" -s 1 -o "$3" "$work/levelled.wav"  # a fixed stream serial: same input, same bytes
    peak=$(sox "$3" -n stat 2>&1 | awk '/Maximum amplitude/ {mx=$3} /Minimum amplitude/ {mn=-$3}
      END {p=(mx>mn?mx:mn); printf "%.3f", 20*log(p)/log(10)}')
    [[ -n ${VERBOSE:-} ]] && echo "  $(basename "$3"): rms $target ceiling $ceiling -> peak $peak" >&2
    awk -v p="$peak" 'BEGIN {exit !(p > -1.05)}' || return 0
    over=$(awk -v p="$peak" 'BEGIN {printf "%.2f", p + 1.05 + 0.3}')
    if ((try < 4)); then
      ceiling=$(awk -v c="$ceiling" -v o="$over" 'BEGIN {printf "%.2f", c - o}')
    else
      target=$(awk -v t="$target" -v o="$over" 'BEGIN {printf "%.2f", t - o}')
    fi
  done
  echo "render.sh: $3 still peaks at $peak dBFS" >&2; exit 1
}

if [[ $what == all || $what == music ]]; then
  out="$root/assets/audio/music"
  mkdir -p "$out"
  "$py" "$here/compose_music.py" "$work/music" "$@"
  for mid in "$work"/music/*.mid; do
    era=$(basename "$mid" .mid)
    seconds=$("$py" -c "import json,sys; print(json.load(open(sys.argv[1]))['loop_seconds'])" "$work/music/$era.json")
    synth "$mid" "$work/$era.raw.wav" 44100
    "$py" "$here/wavtools.py" loop "$work/$era.raw.wav" "$seconds" "$work/$era.loop.wav"
    encode "$work/$era.loop.wav" "$music_rms" "$out/$era.ogg" 0
  done
fi

if [[ $what == all || $what == sfx ]]; then
  out="$root/assets/audio/sfx"
  mkdir -p "$out"
  "$py" "$here/synth_sfx.py" "$work/sfx"
  for mid in "$work"/sfx/*.mid; do
    cue=$(basename "$mid" .mid)
    synth "$mid" "$work/$cue.st.wav" 22050
    sox -D "$work/$cue.st.wav" "$work/sfx/$cue.wav" remix -  # no dither: same input, same bytes
  done
  for wav in "$work"/sfx/*.wav; do
    cue=$(basename "$wav" .wav)
    "$py" "$here/wavtools.py" trim "$wav" "$work/$cue.trim.wav"
    encode "$work/$cue.trim.wav" "$sfx_rms" "$out/$cue.ogg" 1
  done
fi

"$here/check.sh"
