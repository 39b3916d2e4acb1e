"""A level's template: its street, props, signs, sky, checkpoints, finish and the gate ahead.

A street says its decade before the first checkpoint: a sign with the decade on
it, the era's props (`STREETS` below, by level key, else by era key), a floor
pattern and a skyline. A prop kind is built once and placed many times with the
same shapes and colours, so a renderer can draw the copies together.
"""
from eras import ERAS, rgb
from levels import TUNING
from scene_json import box_collider, col, mesh, obj


def era_by_key(key):
    for e in ERAS:
        if e["key"] == key:
            return e
    raise KeyError(key)


# ---- building blocks: renderers in a prop's own space -------------------------------------------

def m(prim, colour, offset=(0, 0, 0), size=(1, 1, 1), pattern=None, pcol=None, pscale=None, alpha=1.0):
    return _with_pattern(mesh(prim, colour, offset, size, alpha=alpha), pattern, pcol, pscale)


# A level file is checked on its own, so it carries the shapes its street uses in a
# library of its own, named with its key so that the files a scene includes never
# define one name twice. level_template() sets where shapes go.
_LEVEL = {"key": None, "shapes": {}}


def _define(name, entry):
    full = f"{_LEVEL['key']} {name}"
    entry = dict(entry, name=full)
    old = _LEVEL["shapes"].get(full)
    if old is not None and old != entry:
        raise ValueError(f"shape {full!r} drawn twice with different geometry")
    _LEVEL["shapes"][full] = entry
    return full


def lathe(name, colour, profile, at=(0, 0, 0), segments=24, waves=None, capped=True, **kw):
    """A lathe drawn in metres (profile [(radius, y)] from `at`), kept in the level's library."""
    grow = 1.0 + (waves[1] if waves else 0.0)
    R = max(r for r, _ in profile) * grow
    ys = [y for _, y in profile]
    y0, y1 = min(ys), max(ys)
    h, ym = y1 - y0, (y0 + y1) / 2
    entry = {"lathe": [[round(0.5 * r / R, 4), round((y - ym) / h, 4)] for r, y in profile]}
    if segments != 24:
        entry["segments"] = segments
    if waves:
        entry["waves"] = [waves[0], waves[1]]
    if not capped:
        entry["capped"] = False
    full = _define(name, entry)
    r = mesh({"shape": full}, colour, (at[0], at[1] + ym, at[2]), (2 * R, h, 2 * R))
    return _with_pattern(r, **kw)


def outline(name, colour, pts, thick, at=(0, 0, 0), axis="z", **kw):
    """An extruded outline drawn in metres: (x, y) for axis z, (z, y) for axis x."""
    us = [u for u, _ in pts]
    vs = [v for _, v in pts]
    u0, u1, v0, v1 = min(us), max(us), min(vs), max(vs)
    um, vm, du, dv = (u0 + u1) / 2, (v0 + v1) / 2, u1 - u0, v1 - v0
    unit = []
    for u, v in pts:
        q = [round((u - um) / du, 4), round((v - vm) / dv, 4)]
        if not unit or q != unit[-1]:
            unit.append(q)
    if unit[0] == unit[-1]:
        unit.pop()
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(unit, unit[1:] + unit[:1]))
    if area < 0:
        unit.reverse()
    entry = {"extrude": unit}
    if axis == "x":
        entry["axis"] = "x"
        offset, size = (at[0], at[1] + vm, at[2] + um), (thick, dv, du)
    else:
        offset, size = (at[0] + um, at[1] + vm, at[2]), (du, dv, thick)
    full = _define(name, entry)
    return _with_pattern(mesh({"shape": full}, colour, offset, size), **kw)


def _with_pattern(r, pattern=None, pcol=None, pscale=None):
    if pattern:
        r["pattern"] = pattern
        r["patternColor"] = col(pcol or (1, 1, 1))
        if pscale:
            r["patternScale"] = pscale
    return r


def rounded_rect(w, h, rad, steps=3):
    """A rectangle's outline with rounded corners, centred on the origin."""
    import math
    pts = []
    for cx, cy, a0 in ((w / 2 - rad, -h / 2 + rad, -90), (w / 2 - rad, h / 2 - rad, 0),
                       (-w / 2 + rad, h / 2 - rad, 90), (-w / 2 + rad, -h / 2 + rad, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90 * i / steps)
            pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return pts


def arch_top(w, h, rise, steps=6):
    """A box with a round top: width w, straight sides h, the arc rising `rise` above them."""
    import math
    pts = [(-w / 2, 0), (w / 2, 0), (w / 2, h)]
    for i in range(1, steps):
        a = math.pi * i / steps
        pts.append((w / 2 * math.cos(a), h + rise * math.sin(a)))
    pts.append((-w / 2, h))
    return pts


def torus(r, tube, steps=8):
    """The profile of a ring: a circle of radius `tube` at distance `r` from the axis."""
    import math
    return [(r + tube * math.cos(2 * math.pi * i / steps), tube * math.sin(2 * math.pi * i / steps))
            for i in range(steps + 1)]


DARK = rgb("#1c1c28")
METAL = rgb("#8a8f99")
CHROME = rgb("#d8dce6")
WHITE = rgb("#f6f6f2")
BLACK = rgb("#16161a")
WOOD = rgb("#7a4a24")
GLASS = rgb("#a8e4ff")
BULB = rgb("#ffe9a8")


def text(name, words, position, height, colour, face=True):
    """A label; `face` turns it to the camera, else it stays in its object's plane, read from -z."""
    comps = [{"type": "TextMesh", "text": words, "height": height, "color": col(colour)}]
    if face:
        comps.append({"type": "UILookatCamera"})
    return obj(name, position, components=comps)


# ---- the props: each returns (renderers, children) in a frame whose +x faces the street ----------
# Props stand on the left and right of the street; a prop's object is turned so
# that its +x side looks at the street whichever side it stands on.

def p_lamp_deco(era):
    gold = era["stripe"]
    return [
        lathe("deco lamp post", BLACK, [(0.0, 0.0), (0.3, 0.0), (0.3, 0.12), (0.2, 0.16), (0.2, 0.3),
                                        (0.08, 0.38), (0.06, 2.6), (0.12, 2.7), (0.0, 2.72)], segments=12),
        lathe("deco lamp shade", gold, [(0.0, 2.7), (0.26, 2.78), (0.2, 3.25), (0.06, 3.45), (0.0, 3.6)],
              segments=16, waves=(8, 0.12)),
        lathe("deco lamp bulb", BULB, [(0.0, 2.8), (0.16, 2.9), (0.12, 3.1), (0.0, 3.15)], segments=10),
    ], []


def p_deco_tower(era):
    # A stepped building face with a sunburst crown, on the outer side.
    pts = [(0, 0), (3.0, 0), (3.0, 4.2), (2.6, 4.2), (2.6, 5.0), (2.2, 5.0), (2.2, 5.8), (1.5, 6.6),
           (0.8, 5.8), (0.8, 5.0), (0.4, 5.0), (0.4, 4.2), (0, 4.2)]
    return [
        outline("deco tower", era["floor"], pts, 1.0, at=(-1.5, 0, 0), axis="z"),
        m("Box", era["stripe"], (0, 4.25, 0), (3.05, 0.12, 1.05)),
        m("Box", era["accent"], (0, 2.0, 0), (0.5, 3.6, 1.02), pattern="Stripes", pcol=era["stripe"], pscale=6),
    ], []


def p_marquee(era):
    board = [(-1.4, 0), (1.4, 0), (1.6, 0.8), (0, 1.4), (-1.6, 0.8)]
    return [
        m("Box", DARK, (0, 1.3, 0), (0.3, 2.6, 3.2)),
        outline("marquee board", era["accent"], [(z, y) for z, y in board], 0.4, at=(0.1, 2.5, 0), axis="x",
                pattern="Dots", pcol=BULB, pscale=10),
        m("Box", rgb("#6b1020"), (0.05, 1.0, 0), (0.32, 1.8, 1.2)),
    ], [text("Word", "CINEMA", (0.45, 3.05, 0), 0.36, WHITE)]


def p_radio_deco(era):
    return [
        m("Box", WOOD, (0, 0.35, 0), (0.5, 0.7, 0.5)),
        outline("deco radio", WOOD, [(z, y) for z, y in arch_top(0.8, 0.55, 0.4)], 0.45, at=(0, 0.7, 0),
                axis="x"),
        outline("deco radio grille", era["accent"], [(z, y) for z, y in arch_top(0.56, 0.3, 0.26)], 0.47,
                at=(0, 0.82, 0), axis="x", pattern="Stripes", pcol=WOOD, pscale=10),
        lathe("radio knob", era["stripe"], [(0.0, 0.0), (0.06, 0.0), (0.06, 0.04), (0.0, 0.05)],
              at=(0.24, 0.78, 0), segments=8),
    ], []


def p_bandstand(era):
    shell = arch_top(3.4, 1.6, 1.4)
    return [
        m("Box", WOOD, (0, 0.15, 0), (2.2, 0.3, 3.6)),
        outline("band shell", WHITE, [(z, y) for z, y in shell], 0.3, at=(-1.0, 0.3, 0), axis="x",
                pattern="Stripes", pcol=era["accent"], pscale=5),
        # music stands and a bass drum
        lathe("drum", era["stripe"], [(0.0, 0.0), (0.35, 0.0), (0.35, 0.3), (0.0, 0.3)], at=(0.2, 0.3, 0.6),
              segments=16),
        m("Cylinder", METAL, (0.3, 0.7, -0.6), (0.05, 0.8, 0.05)),
        m("Box", METAL, (0.3, 1.1, -0.6), (0.05, 0.3, 0.5)),
    ], [text("Word", "SWING", (0.2, 3.6, 0), 0.42, era["stripe"])]


def p_console_radio(era):
    return [
        outline("console radio", WOOD, [(z, y) for z, y in arch_top(1.0, 1.1, 0.35)], 0.5, axis="x"),
        outline("console radio grille", era["accent"], [(z, y) for z, y in arch_top(0.7, 0.4, 0.22)], 0.52,
                at=(0, 0.55, 0), axis="x", pattern="Stripes", pcol=WOOD, pscale=9),
        m("Box", BULB, (0.26, 0.3, 0), (0.02, 0.12, 0.6)),
    ], []


def p_poster40(era):
    return [
        m("Cylinder", METAL, (0, 1.2, 0), (0.1, 2.4, 0.1)),
        m("Box", rgb("#f2e6c8"), (0.08, 2.6, 0), (0.06, 1.5, 1.1)),
        m("Box", era["stripe"], (0.12, 2.2, 0), (0.02, 0.5, 1.1), pattern="Stripes", pcol=rgb("#f2e6c8"),
          pscale=4),
    ], [text("Word", "DO YOUR PART", (0.2, 3.05, 0), 0.16, era["stripe"])]


def p_diner(era):
    red, teal = era["stripe"], era["accent"]
    return [
        outline("diner body", CHROME, [(z, y) for z, y in rounded_rect(5.0, 2.6, 0.6)], 2.4,
                at=(-1.1, 1.3, 0), axis="x", pattern="Stripes", pcol=METAL, pscale=14),
        m("Box", red, (0.12, 1.35, 0), (0.02, 0.35, 4.9)),
        m("Box", GLASS, (0.12, 1.95, 0), (0.02, 0.6, 4.0)),
        m("Box", teal, (-1.1, 2.75, 0), (2.6, 0.2, 5.3)),
    ], [text("Word", "DINER", (0.3, 3.4, 0), 0.6, red)]


def p_jukebox(era):
    return [
        outline("jukebox", era["stripe"], [(z, y) for z, y in arch_top(0.9, 1.0, 0.45)], 0.6, axis="x"),
        outline("jukebox glow", BULB, [(z, y) for z, y in arch_top(0.7, 0.35, 0.33)], 0.62, at=(0, 0.75, 0),
                axis="x", pattern="Stripes", pcol=era["accent"], pscale=8),
        m("Box", CHROME, (0.31, 0.45, 0), (0.02, 0.4, 0.7), pattern="Stripes", pcol=METAL, pscale=10),
    ], []


def p_target(era):
    # Mod roundels: rings of a flat disc turned to face the street.
    rings = [(0.9, rgb("#1f3a93")), (0.62, WHITE), (0.34, era["stripe"])]
    discs = [m("Cylinder", c, (0, -(0.06 + 0.02 * i), 0), (2 * r, 0.04, 2 * r)) for i, (r, c) in enumerate(rings)]
    # Turned a quarter about z, the discs' axis (y) points at the street (+x).
    return [m("Cylinder", METAL, (0, 1.3, 0), (0.1, 2.6, 0.1))], [obj("Roundel", (0, 3.1, 0), (0, 0, 90),
                                                                   components=discs)]


def p_scooter(era):
    body = [(-0.55, 0.25), (0.45, 0.25), (0.6, 0.45), (0.55, 0.95), (0.45, 1.0), (0.4, 0.5), (-0.1, 0.5),
            (-0.3, 0.7), (-0.6, 0.65)]
    return [
        outline("scooter body", era["accent"], body, 0.5, axis="x"),
        m("Cylinder", BLACK, (0, 0.2, 0.45), (0.12, 0.4, 0.4)),
        m("Cylinder", BLACK, (0, 0.2, -0.45), (0.12, 0.4, 0.4)),
        m("Box", CHROME, (0, 1.05, 0.5), (0.6, 0.05, 0.05)),
    ], []


def p_space_lamp(era):
    return [
        lathe("tulip stem", WHITE, [(0.0, 0.0), (0.4, 0.0), (0.3, 0.15), (0.07, 0.4), (0.05, 1.9), (0.0, 2.0)],
              segments=16),
        lathe("space globe", era["stripe"], [(0.0, 1.9), (0.3, 1.95), (0.5, 2.3), (0.42, 2.65), (0.2, 2.8),
                                             (0.0, 2.82)], segments=16),
    ], []


def p_discoball(era, big=False):
    k = 1.5 if big else 1.0
    return [
        m("Cylinder", METAL, (0, 2.0, 0), (0.05, 4.0, 0.05)),
        m("Sphere", CHROME, (0, 4.1, 0), (0.9 * k, 0.9 * k, 0.9 * k), pattern="Checks", pcol=METAL, pscale=12),
        m("Box", era["accent"], (0, 0.05, 0), (1.4, 0.1, 1.4), pattern="Checks", pcol=era["stripe"], pscale=4),
    ], []


def p_lightcolumn(era):
    return [
        lathe("light column", era["stripe"], [(0.0, 0.0), (0.25, 0.0), (0.2, 2.4), (0.0, 2.5)], segments=12,
              pattern="Stripes", pcol=era["accent"], pscale=6),
    ], []


def p_boombox(era):
    return [
        m("Box", rgb("#2a2a30"), (0, 0.4, 0), (0.5, 0.8, 1.6)),
        m("Box", BLACK, (0.26, 0.38, 0.45), (0.04, 0.5, 0.5)),
        m("Box", BLACK, (0.26, 0.38, -0.45), (0.04, 0.5, 0.5)),
        m("Box", era["stripe"], (0.26, 0.65, 0), (0.03, 0.1, 0.5)),
        m("Box", CHROME, (0, 0.95, 0), (0.1, 0.1, 1.3)),
    ], []


def p_arcade(era):
    side = [(-0.45, 0), (0.4, 0), (0.4, 0.9), (0.55, 1.05), (0.4, 1.5), (0.45, 1.9), (-0.45, 1.9)]
    return [
        outline("arcade cabinet", rgb("#241a3a"), [(z, y) for z, y in side], 0.8, axis="x",
                pattern="Zigzag", pcol=era["accent"], pscale=5),
        m("Box", era["stripe"], (0.42, 1.28, 0), (0.04, 0.36, 0.6)),
        m("Box", era["accent"], (0.43, 1.75, 0), (0.04, 0.18, 0.7)),
    ], []


def p_neonpalm(era):
    return [
        lathe("palm trunk", era["accent"], [(0.0, 0.0), (0.14, 0.0), (0.08, 3.0), (0.0, 3.05)], segments=8,
              waves=(8, 0.2), pattern="Stripes", pcol=era["stripe"], pscale=10),
        lathe("palm crown", era["stripe"], [(0.0, 2.7), (0.9, 2.9), (1.1, 3.1), (0.2, 3.2), (0.0, 3.15)],
              segments=20, waves=(6, 0.6)),
    ], []


def p_crt(era):
    return [
        m("Box", rgb("#3a3a3f"), (0, 0.3, 0), (0.7, 0.6, 0.9)),
        outline("crt screen", rgb("#2c3e50"), rounded_rect(0.75, 0.6, 0.1), 0.04, at=(0.36, 0.32, 0),
                axis="x", pattern="Stripes", pcol=rgb("#4aa3df"), pscale=12),
        m("Box", rgb("#3a3a3f"), (-0.25, 0.3, 0), (0.5, 0.45, 0.6)),
    ], []


def p_graffiti(era):
    return [
        m("Box", rgb("#6a6a6a"), (-0.2, 1.2, 0), (0.3, 2.4, 3.6), pattern="Plaid", pcol=rgb("#5a5a5a"), pscale=6),
        m("Box", era["accent"], (-0.04, 1.4, -0.6), (0.02, 1.0, 1.6), pattern="Swirl", pcol=rgb("#ffd23f"),
          pscale=2),
        m("Box", era["stripe"], (-0.04, 0.9, 0.9), (0.02, 0.8, 1.3), pattern="Zigzag", pcol=WHITE, pscale=3),
    ], [text("Word", "'9X", (0.0, 1.8, 0.9), 0.35, WHITE)]


def p_flip_billboard(era):
    phone_low = rounded_rect(0.9, 1.2, 0.2)
    phone_top = rounded_rect(0.9, 1.0, 0.3)
    return [
        m("Cylinder", METAL, (0, 1.5, 0), (0.14, 3.0, 0.14)),
        m("Box", era["floor"], (0, 3.6, 0), (0.2, 2.0, 3.0)),
        outline("flip phone low", rgb("#c0c0d0"), phone_low, 0.08, at=(0.14, 3.1, 0.7), axis="x"),
        outline("flip phone top", rgb("#c0c0d0"), phone_top, 0.08, at=(0.14, 4.05, 0.7), axis="x"),
        m("Box", era["accent"], (0.19, 4.05, 0.7), (0.02, 0.6, 0.6)),
        m("Box", BLACK, (0.19, 3.0, 0.7), (0.02, 0.7, 0.6), pattern="Checks", pcol=METAL, pscale=4),
    ], [text("Word", "TXT ME", (0.3, 3.9, -0.55), 0.32, era["stripe"])]


def p_smartphone(era):
    return [
        outline("smartphone", BLACK, rounded_rect(1.0, 2.0, 0.18), 0.12, at=(0, 1.5, 0), axis="x"),
        outline("smartphone screen", era["accent"], rounded_rect(0.86, 1.76, 0.1), 0.13, at=(0, 1.5, 0),
                axis="x", pattern="Dots", pcol=WHITE, pscale=5),
        m("Box", METAL, (0, 0.25, 0), (0.4, 0.5, 0.4)),
    ], []


def p_ringlight(era):
    return [
        m("Cylinder", BLACK, (0, 0.9, 0), (0.06, 1.8, 0.06)),
        lathe("tripod", BLACK, [(0.0, 0.0), (0.5, 0.0), (0.04, 0.6), (0.0, 0.62)], segments=12,
              waves=(3, 0.85)),
    ], [
        # The ring stands up: turned a quarter about z, its axis is the prop's x, facing the street.
        obj("Ring", (0, 2.3, 0), (0, 0, 90), components=[lathe("ring light", WHITE, torus(0.45, 0.07), capped=False)])]


def p_phone_tripod(era):
    return [
        lathe("tripod", BLACK, [(0.0, 0.0), (0.5, 0.0), (0.04, 0.6), (0.0, 0.62)], segments=12,
              waves=(3, 0.85)),
        m("Cylinder", BLACK, (0, 0.9, 0), (0.05, 1.0, 0.05)),
        outline("phone upright", BLACK, rounded_rect(0.36, 0.7, 0.07), 0.06, at=(0, 1.65, 0), axis="x"),
        m("Box", era["accent"], (0.035, 1.65, 0), (0.01, 0.6, 0.3)),
    ], []


def p_led_panel(era):
    return [
        m("Box", BLACK, (0, 1.6, 0), (0.2, 3.2, 2.2)),
        m("Box", era["stripe"], (0.11, 1.9, 0), (0.02, 2.4, 1.9), pattern="Stripes", pcol=era["accent"],
          pscale=8),
    ], []


def p_delivery_box(era):
    return [
        m("Box", rgb("#c89a5b"), (0, 0.3, 0), (0.7, 0.6, 0.8)),
        m("Box", rgb("#c89a5b"), (0.05, 0.75, 0.1), (0.5, 0.3, 0.55)),
        m("Box", rgb("#3a6fd8"), (0, 0.61, 0), (0.72, 0.02, 0.15)),
        m("Box", rgb("#3a6fd8"), (0.05, 0.91, 0.1), (0.52, 0.02, 0.12)),
    ], []


def p_plant(era):
    return [
        lathe("planter", WHITE, [(0.0, 0.0), (0.24, 0.0), (0.32, 0.55), (0.0, 0.56)], segments=16),
        lathe("plant leaves", era["stripe"], [(0.0, 0.5), (0.45, 0.8), (0.5, 1.2), (0.25, 1.6), (0.0, 1.7)],
              segments=16, waves=(7, 0.3)),
    ], []


PROPS = {
    "lamp": p_lamp_deco, "decotower": p_deco_tower, "marquee": p_marquee, "radio": p_radio_deco,
    "bandstand": p_bandstand, "consoleradio": p_console_radio, "poster": p_poster40,
    "diner": p_diner, "jukebox": p_jukebox, "target": p_target, "scooter": p_scooter,
    "spacelamp": p_space_lamp, "discoball": p_discoball, "bigdiscoball": lambda e: p_discoball(e, True),
    "lightcolumn": p_lightcolumn, "boombox": p_boombox, "arcade": p_arcade, "neonpalm": p_neonpalm,
    "crt": p_crt, "graffiti": p_graffiti, "flipphone": p_flip_billboard, "smartphone": p_smartphone,
    "ringlight": p_ringlight, "tripod": p_phone_tripod, "ledpanel": p_led_panel, "parcel": p_delivery_box,
    "plant": p_plant,
}

# Per street: the floor's pattern (pattern, colour key or rgb, repeats), the sidewalks' colour,
# the skyline's outline, and the props along the left (-x) and right (+x) sides by z.
# The first props stand between 12 and 22 m, where the start's camera sees them.
STREETS = {
    "1920s": {"floor": ("Zigzag", "stripe", 6), "walk": rgb("#3b3326"), "skyline": "deco",
              "left": [("lamp", 13), ("decotower", 21), ("lamp", 30), ("lamp", 44), ("decotower", 50)],
              "right": [("decotower", 16), ("lamp", 24), ("lamp", 36), ("decotower", 40), ("lamp", 52)]},
    "1930s": {"floor": ("Checks", "accent", 4), "walk": rgb("#4a4450"), "skyline": "deco",
              "left": [("marquee", 15), ("radio", 23), ("lamp", 33), ("marquee", 46)],
              "right": [("lamp", 13), ("radio", 19), ("marquee", 30), ("lamp", 40), ("radio", 52)]},
    "1940s": {"floor": ("Stripes", rgb("#8a5a32"), 14), "floor colour": rgb("#b07a45"), "walk": rgb("#3b4a3a"),
              "skyline": "town",
              "left": [("bandstand", 16), ("poster", 28), ("consoleradio", 38), ("poster", 50)],
              "right": [("poster", 13), ("consoleradio", 21), ("bandstand", 34), ("consoleradio", 47)]},
    "1950s": {"floor": ("Checks", rgb("#1c1c1c"), 6), "walk": rgb("#bfe9e3"), "skyline": "town",
              "left": [("jukebox", 13), ("diner", 20), ("diner", 33), ("jukebox", 45), ("jukebox", 52)],
              "right": [("diner", 16), ("jukebox", 25), ("diner", 38), ("jukebox", 50)]},
    "1960s": {"floor": ("Dots", "accent", 8), "walk": rgb("#f0f0f0"), "skyline": "mod",
              "left": [("target", 14), ("scooter", 19), ("spacelamp", 27), ("target", 38), ("scooter", 48)],
              "right": [("spacelamp", 13), ("target", 22), ("scooter", 31), ("spacelamp", 42), ("target", 52)]},
    "1970s": {"floor": ("Checks", "accent", 6), "walk": rgb("#2a1640"), "skyline": "city",
              "left": [("discoball", 14), ("lightcolumn", 20), ("discoball", 30), ("lightcolumn", 40),
                       ("discoball", 50)],
              "right": [("lightcolumn", 13), ("discoball", 22), ("lightcolumn", 34), ("discoball", 44)]},
    "custom-disco": {"floor": ("Checks", "stripe", 6), "walk": rgb("#301850"), "skyline": "city",
                     "left": [("bigdiscoball", 15), ("lightcolumn", 24), ("bigdiscoball", 36),
                              ("lightcolumn", 48)],
                     "right": [("lightcolumn", 13), ("bigdiscoball", 26), ("lightcolumn", 38),
                               ("bigdiscoball", 50)]},
    "1980s": {"floor": ("Plaid", "stripe", 6), "walk": rgb("#120a22"), "skyline": "grid",
              "left": [("boombox", 13), ("neonpalm", 19), ("arcade", 27), ("neonpalm", 37), ("boombox", 47)],
              "right": [("arcade", 15), ("neonpalm", 23), ("boombox", 33), ("arcade", 43), ("neonpalm", 52)]},
    "1990s": {"floor": ("Plaid", rgb("#3e3e3e"), 6), "walk": rgb("#5a5a5a"), "skyline": "city",
              "left": [("graffiti", 16), ("crt", 24), ("graffiti", 34), ("crt", 46)],
              "right": [("crt", 13), ("graffiti", 21), ("crt", 30), ("graffiti", 42), ("crt", 52)]},
    "2000s": {"floor": ("Dots", "stripe", 8), "walk": rgb("#ffd9ee"), "skyline": "bubble",
              "left": [("flipphone", 16), ("plant", 26), ("flipphone", 40)],
              "right": [("plant", 13), ("flipphone", 22), ("plant", 33), ("flipphone", 48)]},
    "2010s": {"floor": ("Stripes", "stripe", 10), "walk": rgb("#eaf7f1"), "skyline": "glass",
              "left": [("smartphone", 14), ("ringlight", 20), ("plant", 28), ("smartphone", 38),
                       ("ringlight", 48)],
              "right": [("ringlight", 13), ("plant", 19), ("smartphone", 26), ("ringlight", 36), ("plant", 50)]},
    "2020s": {"floor": ("Plaid", "accent", 6), "walk": rgb("#e8e8ee"), "skyline": "glass",
              "left": [("tripod", 13), ("ledpanel", 19), ("parcel", 27), ("tripod", 36), ("ledpanel", 46)],
              "right": [("ledpanel", 15), ("parcel", 22), ("tripod", 30), ("parcel", 41), ("ledpanel", 52)]},
}

# Era keys the streets know beyond the first seven (their eras come with eras.py).
DECADE_WORD = {"custom-disco": "1970s"}


# Inside the street's edge: the portrait camera sees the sides of the street only
# some 15 m ahead at x 4.2, and 20 m ahead past the curbs, so a prop is only
# ever seen from afar: props are drawn 1.6 times life size to read on a phone.
PROP_X = 4.2
PROP_SCALE = 1.6
BANNER_Z = 19.0


def prop(kind, era, x, z, i):
    """One prop on the left (x < 0) or right side; its +x faces the street."""
    meshes, children = PROPS[kind](era)
    side = -1 if x < 0 else 1
    return obj(f"Prop {i} {kind}", (x, -0.8, z), (0, 0 if side < 0 else 180, 0), PROP_SCALE,
               components=meshes, children=children or None)


SKYLINES = {
    # Outlines of a far skyline (x, y) in metres; the base goes well under the street so
    # nothing shows beneath it beyond the level ahead.
    "deco": [(-90, -40), (90, -40), (90, 8), (70, 8), (70, 22), (64, 22), (64, 30), (60, 36), (56, 30),
             (56, 22), (50, 22), (50, 12), (30, 12), (30, 28), (26, 28), (26, 38), (23, 48), (20, 38),
             (20, 28), (16, 28), (16, 10), (-12, 10), (-12, 26), (-16, 26), (-16, 34), (-19, 44), (-22, 34),
             (-22, 26), (-26, 26), (-26, 14), (-48, 14), (-48, 30), (-52, 30), (-55, 38), (-58, 30),
             (-62, 30), (-62, 8), (-90, 8)],
    "town": [(-90, -40), (90, -40), (90, 6), (76, 6), (70, 12), (64, 6), (46, 6), (46, 14), (40, 18),
             (34, 14), (34, 6), (18, 6), (12, 11), (6, 6), (-14, 6), (-14, 15), (-20, 19), (-26, 15),
             (-26, 6), (-44, 6), (-50, 12), (-56, 6), (-70, 6), (-70, 13), (-76, 16), (-82, 13), (-82, 6),
             (-90, 6)],
    "mod": [(-90, -40), (90, -40), (90, 9), (72, 9), (72, 20), (60, 20), (60, 12), (40, 12), (38, 26),
            (34, 26), (32, 12), (14, 12), (14, 18), (-6, 18), (-6, 10), (-30, 10), (-32, 30), (-40, 30),
            (-42, 10), (-64, 10), (-64, 16), (-90, 16)],
    "city": [(-90, -40), (90, -40), (90, 14), (78, 14), (78, 26), (64, 26), (64, 18), (50, 18), (50, 34),
             (38, 34), (38, 12), (22, 12), (22, 22), (8, 22), (8, 10), (-10, 10), (-10, 28), (-22, 28),
             (-22, 16), (-38, 16), (-38, 36), (-48, 36), (-48, 20), (-66, 20), (-66, 12), (-90, 12)],
    "grid": [(-90, -40), (90, -40), (90, 4), (40, 4), (30, 10), (20, 16), (10, 20), (0, 21), (-10, 20),
             (-20, 16), (-30, 10), (-40, 4), (-90, 4)],
    "bubble": [(-90, -40), (90, -40), (90, 10), (80, 16), (70, 10), (56, 10), (50, 20), (44, 24), (38, 20),
               (32, 10), (10, 10), (4, 16), (-4, 18), (-12, 16), (-18, 10), (-40, 10), (-46, 22), (-54, 26),
               (-62, 22), (-68, 10), (-90, 10)],
    "glass": [(-90, -40), (90, -40), (90, 20), (76, 24), (76, 40), (62, 44), (62, 16), (44, 16), (44, 30),
              (30, 34), (30, 12), (12, 12), (12, 20), (-8, 20), (-8, 12), (-28, 12), (-28, 46), (-40, 42),
              (-40, 18), (-58, 18), (-58, 30), (-72, 30), (-72, 14), (-90, 14)],
}


def skyline(era, style):
    """Facades along both sides of the street, the style's roofline over its 60 m.

    The outline is drawn across 180 m and laid along the street at a third of its
    width and a third of its height; both sides are the one shape, and the level
    ahead carries on the canyon with its own.
    """
    length = 2 * TUNING["levelLengt"]
    pts = [((x + 90.0) * length / 180.0, max(-1.0, 0.32 * y)) for x, y in SKYLINES[style]]
    shade = tuple(0.6 * c + 0.4 * s for c, s in zip(era["floor"], era["sky"]))
    windows = tuple(0.5 * c + 0.5 for c in era["accent"])
    facades = []
    # Far enough out and low enough to cover little of the screen: a big surface
    # costs the software rasteriser far more than the clear colour behind it.
    for side, x in (("L", -10.0), ("R", 10.0)):
        r = outline(f"facades {style}", shade, pts, 1.0, axis="x",
                    pattern="Dots" if style in ("city", "glass", "deco", "mod") else None, pcol=windows, pscale=24)
        facades.append(obj(f"Facades {side}", (x, -0.8, 0), components=[r]))
    return obj("Skyline", children=facades)


def decade_sign(era, key):
    word = DECADE_WORD.get(key, era["key"])
    a, s = era["accent"], era["stripe"]
    # A banner over the street before the first checkpoint, high enough to clear the
    # couple and in view from the start.
    return obj("Decade Sign", (0, -0.8, BANNER_Z), components=[
        lathe("banner post", s, BANNER_POST, at=(-4.6, 0, 0), segments=12),
        lathe("banner post", s, BANNER_POST, at=(4.6, 0, 0), segments=12),
        m("Box", s, (0, 5.6, 0), (4.4, 1.5, 0.14)),
        m("Box", DARK, (0, 5.6, -0.04), (4.1, 1.25, 0.12)),
        m("Box", s, (0, 5.6, 0), (9.4, 0.14, 0.14)),
    ], children=[text("Word", word, (0, 5.3, -0.2), 0.95, a, face=False)])


def floor_tiles(era, style):
    pat, pc, reps = style["floor"]
    tiles = []
    n = 7
    length = 2 * TUNING["levelLengt"]
    step = length / n
    pcol = era[pc] if isinstance(pc, str) else pc
    for i in range(n):
        r = m("Box", style.get("floor colour", era["floor"]), (0, 0, 0), (9, 0.02, step),
              pattern=pat if pat != "None" else None, pcol=pcol, pscale=reps)
        tiles.append(obj(f"Tile {i}", (0, -0.79, step * (i + 0.5)), components=[r]))
    return tiles


GATE_STYLE = {"1920s": "deco", "1930s": "deco", "1940s": "round", "1950s": "round", "1960s": "mod",
              "1970s": "round", "custom-disco": "round", "1980s": "mod", "1990s": "flat", "2000s": "bubble",
              "2010s": "flat", "2020s": "flat"}


GATE_PILLAR = [(0.0, 0.0), (0.34, 0.0), (0.3, 0.3), (0.22, 0.4), (0.22, 3.6), (0.3, 3.7), (0.0, 3.75)]
BANNER_POST = [(0.0, 0.0), (0.3, 0.0), (0.26, 0.3), (0.16, 0.4), (0.16, 5.6), (0.24, 5.7), (0.0, 5.75)]


def gate_template(era, name, key):
    a, s = era["accent"], era["stripe"]
    style = GATE_STYLE.get(key, "flat")
    crowns = {
        "deco": [(-3.4, 0), (3.4, 0), (3.4, 0.6), (2.4, 0.6), (2.0, 1.1), (1.0, 1.1), (0, 1.6), (-1.0, 1.1),
                 (-2.0, 1.1), (-2.4, 0.6), (-3.4, 0.6)],
        "round": arch_top(6.8, 0.3, 1.3, 8),
        "mod": rounded_rect(6.8, 1.1, 0.5),
        "bubble": rounded_rect(6.8, 1.2, 0.6),
        "flat": [(-3.4, 0), (3.4, 0), (3.4, 0.9), (-3.4, 0.9)],
    }
    pattern = {"deco": ("Stripes", s), "round": ("Dots", BULB), "mod": ("Checks", WHITE),
               "bubble": ("Dots", WHITE), "flat": (None, None)}[style]
    return obj(f"Gate {key}", components=None, children=[
        # The sign stays the first child: the level generator writes the level's name on it.
        # In front of the arch's board (the camera comes from -z), or the board hides it.
        obj("Sign", (0, 3.25, -0.45), components=[
            {"type": "TextMesh", "text": name.upper(), "height": 0.5, "color": col((1, 1, 1))},
            {"type": "UILookatCamera"}]),
        obj("Pillar L", (-3.1, -0.8, 0), components=[
            lathe("gate pillar", s, GATE_PILLAR, segments=12)]),
        obj("Pillar R", (3.1, -0.8, 0), components=[
            lathe("gate pillar", s, GATE_PILLAR, segments=12)]),
        obj("Arch", (0, 2.75, 0), components=[
            outline(f"gate crown {style}", a, crowns[style], 0.4, axis="z", pattern=pattern[0], pcol=pattern[1],
                    pscale=10),
            m("Box", DARK, (0, 0.55, -0.12), (5.6, 0.85, 0.3))]),
    ])


def level_template(level, index):
    era = era_by_key(level["era"])
    key = level.get("key", era["key"])
    name = level.get("name", era["name"])
    _LEVEL["key"], _LEVEL["shapes"] = key, {}
    style = STREETS.get(key) or STREETS[era["key"]]
    t = TUNING
    root = f"Level {key}"
    length = 2 * t["levelLengt"]
    children = []
    # The street: a patterned floor, curbs, and a ground the ragdoll lands on.
    # The tiles draw the street's surface; the ground below them only holds the ragdoll up.
    children.append(obj("Ground", (0, -1.3, length / 2), components=[box_collider((30, 1, length + 2))]))
    children.append(obj("Tiles", children=floor_tiles(era, style)))
    children.append(obj("Curb L", (-4.7, -0.6, length / 2), components=[mesh("Box", era["accent"], (0, 0, 0), (0.4, 0.4, length))]))
    children.append(obj("Curb R", (4.7, -0.6, length / 2), components=[mesh("Box", era["accent"], (0, 0, 0), (0.4, 0.4, length))]))
    children.append(obj("Apron", (0, -1.31, -4.0), components=[
        mesh("Box", era["floor"], (0, 0, 0), (9, 1, 8))]))
    # The ground beside the street, one strip a side, so nothing is drawn under the tiles.
    children.append(obj("Lawn", (0, -1.32, length / 2), components=[
        mesh("Box", style["walk"], (-12.25, 0, 0), (15.5, 0.9, length)),
        mesh("Box", style["walk"], (12.25, 0, 0), (15.5, 0.9, length))]))
    props = []
    for side, x in (("left", -PROP_X), ("right", PROP_X)):
        for i, (kind, z) in enumerate(style[side]):
            if abs(z - BANNER_Z) < 1.5:
                z = BANNER_Z + 1.6  # clear of the banner's posts
            props.append(prop(kind, era, x, float(z), len(props)))
    children.append(obj("Props", children=props))
    children.append(decade_sign(era, key))
    children.append(skyline(era, style["skyline"]))
    cps = []
    for i, z in enumerate(t["checkpoints"]):
        cps.append(obj(f"CheckPoint {i + 1}", (0, 0, z), tag="CheckPoint", components=[
            box_collider((9, 4, 0.6), (0, 1, 0), trigger=True),
            mesh("Box", era["accent"], (0, -0.77, 0), (8.6, 0.03, 0.5)),
            mesh("Cylinder", era["stripe"], (-4.3, 0.4, 0), (0.2, 2.4, 0.2)),
            mesh("Cylinder", era["stripe"], (4.3, 0.4, 0), (0.2, 2.4, 0.2)),
            mesh("Box", era["accent"], (0, 1.6, 0), (8.8, 0.12, 0.12), alpha=0.85)]))
    children.append(obj("CheckPoints", children=cps))
    children.append(obj("FinishLine", (0, 0, t["finish"]), tag="Finish", components=[
        box_collider((9, 4, 0.6), (0, 1, 0), trigger=True),
        # Below the podium's top, so the podium covers the line where they meet.
        mesh("Box", rgb("#ffffff"), (0, -0.785, 0), (9, 0.03, 1.0)),
        mesh("Box", rgb("#111111"), (-2.25, -0.78, 0), (2.25, 0.03, 1.0)),
        mesh("Box", rgb("#111111"), (2.25, -0.78, 0), (2.25, 0.03, 1.0))]))
    children.append(obj("Podium", (-0.1, -0.8, t["finish"] + 0.6), components=[
        mesh("Cylinder", era["accent"], (0, 0.02, 0), (4.8, 0.04, 3.0)),
        mesh("Cylinder", era["stripe"], (0, 0.03, 0), (4.3, 0.05, 2.5))]))
    children.append(obj("GatePosition", (0, 0, t["gate"])))

    info = {
        "type": "LevelInfo",
        "isCustom": bool(level.get("custom")),
        "levelClothe": {"_year": era["year"]},
        "customizedLevel": [{"typeOF": s, "year": y} for s, y in level.get("customized", [])],
        "checkPoints": [f"{root}/CheckPoints/CheckPoint {i + 1}" for i in range(len(t["checkpoints"]))],
        "levelName": name,
        "finishLine": f"{root}/FinishLine",
        "gate": f"Gate {key}",
        "gatePosition": f"{root}/GatePosition",
        "falseYears": level["wrong"],
        # The loop of audio/music that plays while this level is current.
        "music": key,
        "skyColor": col(era["sky"]),
        # The era's colours: a win bursts in them.
        "palette": [col(era[k]) for k in ("accent", "stripe")],
    }
    gate = gate_template(era, name, key)
    # The gate is copied while this level is the one ahead, so this library is in the scene too.
    library = {"type": "ShapeLibrary", "shapes": list(_LEVEL["shapes"].values())}
    template = obj(root, (0, 0, 0), components=[info, library], children=children)
    return key, {"comment": f"Level template: {name} ({era['year']}).",
                 "templates": [template, gate]}
