#!/usr/bin/env python3
"""Writes the game's scene files from the era and level tables.

    python3 tools/content/build_content.py

Output (committed, readable, and fine to edit by hand for small tweaks):
    assets/scenes/main.scene.json      the scene: managers, the couple, camera, interface
    assets/levels/<key>.json           one level template (and its gate) per file

The engine reads only the JSON; these scripts are how the team keeps the eras
consistent. Each job has its module:

    eras.py, levels.py   the tables: eras and their pieces, the level list, tuning
    characters.py        bones, bodies and the models that wear the pieces
    animation.py         the couple's clips and animators
    streets.py           a level's template: street, props, checkpoints, gate
    interface.py         the canvas and its sprites (icons included)
    scene.py             the main scene that puts it all together
    checks.py            what must hold before anything is written
    scene_json.py        small builders of the scene format's JSON

See docs/content.md for adding an era or a level.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from checks import check_content  # noqa: E402
from levels import LEVELS  # noqa: E402
from scene import main_scene  # noqa: E402
from scene_json import write  # noqa: E402
from streets import level_template  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")


def main():
    templates = [level_template(level, i) for i, level in enumerate(LEVELS)]
    keys = [key for key, _ in templates]
    scene = main_scene(keys)
    problems = check_content(templates, scene)
    if problems:
        for p in problems:
            print(f"build_content: {p}", file=sys.stderr)
        sys.exit(1)
    for key, data in templates:
        write(os.path.join(ASSETS, "levels", f"{key}.json"), data)
    write(os.path.join(ASSETS, "scenes", "main.scene.json"), scene)
    print(f"wrote {len(keys)} levels and the main scene under {os.path.relpath(ASSETS, ROOT)}/")
    check_written([os.path.join(ASSETS, "scenes", "main.scene.json")] +
                  [os.path.join(ASSETS, "levels", f"{key}.json") for key in keys])


def built_game():
    """A built era-runway, if there is one: ERA_RUNWAY, else the usual build folders."""
    candidates = [os.environ.get("ERA_RUNWAY", "")]
    candidates += [os.path.join(ROOT, "build", p, "app", "era-runway") for p in ("release", "debug", "asan")]
    return next((c for c in candidates if c and os.access(c, os.X_OK)), None)


def check_written(files):
    """Runs `era-runway check` on what was written; generating never needs a build."""
    game = built_game()
    if not game:
        print("build_content: no built era-runway found; `era-runway check` skipped")
        return
    failed = False
    for f in files:
        r = subprocess.run([game, "check", f], capture_output=True, text=True)
        sys.stdout.write(r.stdout)
        if r.returncode != 0:
            failed = True
            sys.stderr.write(r.stderr)
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
