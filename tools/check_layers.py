#!/usr/bin/env python3
"""Fails when an #include runs against the layer table in docs/architecture.md.

    python3 tools/check_layers.py            # checks the tree; exit 1 with each bad include
    python3 tools/check_layers.py --graph    # prints the include arrows between layers

The table (between the `layers:begin` and `layers:end` markers) names each
layer, the folders it owns and the layers it builds on. A file may include its
own layer and everything that layer builds on, directly or through others; any
other include is reported with its file and line. The table itself must be a
stack: a circle between layers is reported too.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DOC = os.path.join("docs", "architecture.md")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".inc")


def read_table(root):
    text = open(os.path.join(root, DOC), encoding="utf-8").read()
    try:
        body = text.split("<!-- layers:begin -->", 1)[1].split("<!-- layers:end -->", 1)[0]
    except IndexError:
        sys.exit(f"check_layers: {DOC} has no layer table between its markers")
    layers = {}
    for line in body.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or cells[0] in ("layer", "") or set(cells[0]) <= set("-: "):
            continue
        name, folders, below = cells
        tick = lambda s: [x.strip().strip("`") for x in s.split(",") if x.strip() not in ("", "—", "-")]
        layers[name] = {"folders": tick(folders), "below": tick(below)}
    return layers


def closure(layers):
    """Every layer's reachable set; raises on a circle."""
    done, reach = set(), {}

    def visit(name, path):
        if name in path:
            raise ValueError("circle between layers: " + " -> ".join(path[path.index(name):] + [name]))
        if name in done:
            return reach[name]
        if name not in layers:
            raise ValueError(f"layer {path[-1]!r} builds on unknown layer {name!r}")
        r = set()
        for b in layers[name]["below"]:
            r |= {b} | visit(b, path + [name])
        done.add(name)
        reach[name] = r
        return r

    for name in layers:
        visit(name, [])
    return reach


def owner(path, folder_of):
    best = None
    for folder, layer in folder_of.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, layer)
    return best[1] if best else None


def check(root):
    layers = read_table(root)
    reach = closure(layers)
    folder_of = {f: name for name, l in layers.items() for f in l["folders"]}
    problems, arrows = [], {}
    for folder in sorted(folder_of):
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if not f.endswith(SOURCE_EXT):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")
                src = owner(rel, folder_of)
                if src != folder_of[folder]:
                    continue  # a deeper folder owns it; it is walked on its own
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
                    for n, line in enumerate(fh, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        dst = owner(m.group(1), folder_of)
                        if dst is None or dst == src:
                            continue
                        arrows[(src, dst)] = arrows.get((src, dst), 0) + 1
                        if dst not in reach[src]:
                            problems.append(f"{rel}:{n}: {src} includes {m.group(1)} from {dst}, "
                                            f"which {src} does not build on")
    return problems, arrows


def main(argv):
    root = ROOT
    if "--root" in argv:
        root = argv[argv.index("--root") + 1]
    try:
        problems, arrows = check(root)
    except ValueError as e:
        print(f"check_layers: {DOC}: {e}", file=sys.stderr)
        return 1
    if "--graph" in argv:
        for (a, b), n in sorted(arrows.items()):
            print(f"{a} -> {b}  ({n})")
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) run against the layers in {DOC}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
