#!/usr/bin/env python3
"""Copies the game's assets into the folder the browser's asset package is made
from: the scenes and levels without the whitespace between their JSON tokens
(two fifths of their bytes, which the first frame would download, copy and
skip), everything else as it is, and what the package leaves out (the music,
fetched when a level starts; the notes) not at all.

    stage_assets.py ASSETS_DIR STAGE_DIR

Only whitespace outside strings goes: every token, number and string stays
byte for byte, so the loader reads the same values and reports the same paths.
"""
import json
import os
import re
import shutil
import sys

# A string token (escapes included), or a run of whitespace between tokens.
TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[ \t\r\n]+', re.S)


def minify(text: str) -> str:
    return TOKEN.sub(lambda m: m.group(0) if m.group(0)[0] == '"' else "", text)


def left_out(rel: str) -> bool:
    return rel.startswith("audio/music/") or (rel.startswith("audio/") and rel.endswith(".md"))


def main(src: str, dst: str) -> None:
    if os.path.isdir(dst):
        shutil.rmtree(dst)
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            if left_out(rel):
                continue
            out = os.path.join(dst, rel)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            if name.endswith(".json"):
                with open(path, encoding="utf-8", newline="") as f:
                    text = f.read()
                small = minify(text)
                # The package must hold what the game would read from the assets.
                if json.loads(small) != json.loads(text):
                    sys.exit(f"stage_assets.py: {rel} reads differently without its whitespace")
                with open(out, "w", encoding="utf-8", newline="") as f:
                    f.write(small)
            else:
                shutil.copyfile(path, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: stage_assets.py ASSETS_DIR STAGE_DIR")
    main(sys.argv[1], sys.argv[2])
