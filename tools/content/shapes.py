"""Builders of the scene format's shapes and prints (docs/scene-format.md, "Shapes").

    from shapes import lathe, extrude, shape_library, shaped, patterned

    lib = shape_library([
        lathe("skirt poodle", [(0.18, 0.5), (0.5, -0.5)], segments=32),
        lathe("skirt fringe", [(0.2, 0.5), (0.3, -0.5)], waves=(24, 0.15)),
        extrude("shoe tstrap", [(-0.5, -0.5), (0.5, -0.5), (0.5, -0.1), (0.1, 0.2), (-0.5, 0.5)], axis="x"),
    ])
    skirt = patterned(shaped("skirt poodle", pink, size=(0.5, 0.4, 0.5)), "Dots", white, scale=10)

A shape lies inside the unit cube (-0.5..0.5 on each axis), like the primitives,
so a renderer's offset and scale place it as they place a Box. The limits below
are the engine's; a shape outside them is refused here, before the game would
refuse the scene.
"""
from scene_json import mesh

MAX_POINTS = 256
SEGMENTS = (3, 64)
MAX_WAVE_DEPTH = 0.9
MAX_WAVE_COUNT = 64
PATTERNS = ("None", "Dots", "Stripes", "Plaid", "Checks", "Zigzag", "Swirl")


def _points(points, least, what):
    pts = [[round(float(a), 4), round(float(b), 4)] for a, b in points]
    if not least <= len(pts) <= MAX_POINTS:
        raise ValueError(f"{what}: {least} to {MAX_POINTS} points, got {len(pts)}")
    return pts


def lathe(name, profile, segments=None, waves=None, capped=None):
    """A profile of (radius, y) points turned about the y axis.

    segments: steps around (engine default 24); waves: (count, depth), the radius
    times 1 + depth * cos(count * angle); capped: close the end rings (default true).
    A point repeated marks a sharp edge; turns above 60 degrees are sharp anyway.
    """
    pts = _points(profile, 2, f"lathe {name!r}")
    widest = 1.0 + abs(waves[1]) if waves else 1.0
    for r, y in pts:
        if r < 0 or r * widest > 0.5 + 1e-3 or abs(y) > 0.5 + 1e-3:
            raise ValueError(f"lathe {name!r}: point {(r, y)} lies outside the unit cube")
    shape = {"name": name, "lathe": pts}
    if segments is not None:
        if not SEGMENTS[0] <= segments <= SEGMENTS[1]:
            raise ValueError(f"lathe {name!r}: segments {SEGMENTS[0]}..{SEGMENTS[1]}, got {segments}")
        shape["segments"] = int(segments)
    if waves is not None:
        count, depth = waves
        if count != int(count) or not 0 <= count <= MAX_WAVE_COUNT or abs(depth) > MAX_WAVE_DEPTH:
            raise ValueError(f"lathe {name!r}: waves (whole count 0..{MAX_WAVE_COUNT}, "
                             f"depth within {MAX_WAVE_DEPTH}), got {waves}")
        shape["waves"] = [int(count), round(float(depth), 4)]
    if capped is not None:
        shape["capped"] = bool(capped)
    return shape


def extrude(name, outline, axis=None):
    """A simple polygon outline swept over a unit depth (-0.5..0.5).

    axis "z" (engine default): the outline is (x, y), extruded along z (a sign, a collar);
    axis "x": the outline is (z, y) - forward, up - extruded along x (a shoe seen from the side).
    """
    pts = _points(outline, 3, f"extrude {name!r}")
    for u, v in pts:
        if abs(u) > 0.5 + 1e-3 or abs(v) > 0.5 + 1e-3:
            raise ValueError(f"extrude {name!r}: point {(u, v)} lies outside the unit cube")
    shape = {"name": name, "extrude": pts}
    if axis is not None:
        if axis not in ("x", "z"):
            raise ValueError(f"extrude {name!r}: axis \"x\" or \"z\", got {axis!r}")
        shape["axis"] = axis
    return shape


def shape_library(shapes):
    """The scene's ShapeLibrary component (one per scene) holding these shapes."""
    names = [s["name"] for s in shapes]
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise ValueError(f"shape names used twice: {', '.join(twice)}")
    return {"type": "ShapeLibrary", "shapes": list(shapes)}


def shaped(shape, colour, offset=(0, 0, 0), size=(1, 1, 1), skinned=False, bone=None, alpha=1.0):
    """A (Skinned)MeshRenderer drawing the library shape named `shape`, as scene_json.mesh places a primitive."""
    m = mesh("Box", colour, offset=offset, size=size, skinned=skinned, bone=bone, alpha=alpha)
    del m["mesh"]
    m["shape"] = shape
    return m


def patterned(renderer, pattern, colour=(1, 1, 1), scale=None, strength=1.0):
    """The renderer dict with a print: one of PATTERNS, in `colour` (alpha `strength`),
    `scale` repeats across the shape's own size (engine default 8)."""
    if pattern not in PATTERNS:
        raise ValueError(f"pattern {pattern!r} is none of {', '.join(PATTERNS)}")
    r = dict(renderer)
    r["pattern"] = pattern
    r["patternColor"] = [round(colour[0], 3), round(colour[1], 3), round(colour[2], 3), round(strength, 3)]
    if scale is not None:
        r["patternScale"] = round(float(scale), 4)
    return r
