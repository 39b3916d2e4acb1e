#!/usr/bin/env bash
# Measures the committed sounds as the game will decode them: size, length, sox's RMS and
# peak, the gated loudness the levelling aims at, and for each loop the step across its
# loop point. Prints a Markdown table; exits non-zero on a clipped file or a jumping loop.
set -euo pipefail
shopt -s nullglob

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
py=${PYTHON:-python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

echo "| file | KB | seconds | RMS dBFS (sox) | gated RMS dBFS | peak dBFS | loop join |"
echo "|---|---:|---:|---:|---:|---:|---|"
for f in "$root"/assets/audio/music/*.ogg "$root"/assets/audio/sfx/*.ogg; do
  rel=${f#"$root"/assets/audio/}
  wav="$work/x.wav"
  sox -D "$f" -b 16 "$wav"
  stat=$(sox "$wav" -n stat 2>&1)
  len=$(awk '/Length/ {printf "%.2f", $3}' <<<"$stat")
  rms=$(awk '/RMS +amplitude/ {printf "%.1f", 20*log($3)/log(10)}' <<<"$stat")
  peak=$(awk '/Maximum amplitude/ {mx=$3} /Minimum amplitude/ {mn=-$3} END {p=(mx>mn?mx:mn); printf "%.1f", 20*log(p)/log(10)}' <<<"$stat")
  gated=$("$py" "$here/wavtools.py" loudness "$wav")
  kb=$(( ($(stat -c %s "$f") + 512) / 1024 ))
  join="-"
  if [[ $rel == music/* ]]; then
    join=$("$py" "$here/wavtools.py" join "$wav")
    [[ $join == *OK ]] || status=1
  fi
  awk -v p="$peak" 'BEGIN {exit !(p > -1.0)}' && { echo "$rel peaks at $peak dBFS" >&2; status=1; }
  echo "| $rel | $kb | $len | $rms | $gated | $peak | $join |"
done
music=$(cat "$root"/assets/audio/music/*.ogg 2>/dev/null | wc -c)
sfx=$(cat "$root"/assets/audio/sfx/*.ogg 2>/dev/null | wc -c)
echo
echo "music: $((music / 1024)) KB in all; effects: $((sfx / 1024)) KB in all"
exit $status
