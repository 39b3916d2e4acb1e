"""The fashion eras: names, years, palettes and the shapes of their pieces.

Each piece is a list of parts. A part is a primitive or a library shape bound to
a bone of the character (so it moves with it), with an offset and a size in that
bone's space:

    (bone, drawing, colour, offset, size)

`drawing` is a primitive's name ("Box", "Sphere", ...) or a dict of drawing
fields ({"shape": "1920 top cloche", "pattern": "Zigzag", ...}). The helpers
below take garments in metres (a lathe's profile, an extrusion's outline, as
seen on the body) and turn them into a library shape that fills the unit cube
plus the offset and size that put it back where it was drawn, so a garment is
authored at its real size and the icon framing sees its true bounds.

Bones: Hips, Torso, Head, ArmL, ArmR, LegL, LegR, FootL, FootR (see characters.py).
In a bone's space y is up along the body (an arm or a leg hangs along -y), z is
forward and x across the body (the L limbs at -x). Colours are (r, g, b) in 0..1. To add an
era, add an entry here and a level in levels.py, then run
tools/content/build_content.py.
"""


import shapes


def rgb(hexcode):
    hexcode = hexcode.lstrip("#")
    return tuple(int(hexcode[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


# ---- Library shapes -------------------------------------------------------

SHAPES = {}  # name -> ShapeLibrary entry; each defined once, worn by every figure


def _register(name, entry):
    # shapes.py holds the engine's limits; a shape it refuses stops the build here.
    if "lathe" in entry:
        shapes.lathe(name, entry["lathe"], entry.get("segments"), entry.get("waves"), entry.get("capped"))
    else:
        shapes.extrude(name, entry["extrude"], entry.get("axis"))
    if name in SHAPES and SHAPES[name] != entry:
        raise ValueError(f"shape {name!r} is defined twice, differently")
    SHAPES[name] = entry


def shape_library():
    return shapes.shape_library([SHAPES[n] for n in sorted(SHAPES)])["shapes"]


def pattern(kind, colour, scale=8.0):
    return {"pattern": kind, "patternColor": [round(c, 3) for c in colour] + [1.0],
            "patternScale": scale}


def _drawing(name, pat):
    d = {"shape": name}
    if pat:
        d.update(pat)
    return d


def lathe(bone, name, colour, profile, at=(0, 0, 0), depth=1.0, segments=24, waves=None,
          capped=True, pat=None):
    """A surface of revolution about the bone's y axis through `at`.

    profile: [(radius, y)] in metres, bottom to top or top to bottom; depth
    squashes the z radius (0.7: a torso's oval)."""
    grow = 1.0 + (waves[1] if waves else 0.0)
    R = max(r for r, _ in profile) * grow
    ys = [y for _, y in profile]
    y0, y1 = min(ys), max(ys)
    h = y1 - y0
    ym = (y0 + y1) / 2
    entry = {"name": name, "lathe": [[round(0.5 * r / R, 4), round((y - ym) / h, 4)] for r, y in profile]}
    if segments != 24:
        entry["segments"] = segments
    if waves:
        entry["waves"] = [waves[0], waves[1]]
    if not capped:
        entry["capped"] = False
    _register(name, entry)
    return (bone, _drawing(name, pat), colour, (at[0], at[1] + ym, at[2]),
            (round(2 * R, 4), round(h, 4), round(2 * R * depth, 4)))


def extrude(bone, name, colour, outline, width, at=(0, 0, 0), axis="x", pat=None):
    """A flat outline given a thickness. axis "x": outline [(z, y)] seen from the
    side, `width` across the body; axis "z": outline [(x, y)] seen from the
    front, `width` deep."""
    us = [u for u, _ in outline]
    ys = [y for _, y in outline]
    u0, u1, y0, y1 = min(us), max(us), min(ys), max(ys)
    um, ym = (u0 + u1) / 2, (y0 + y1) / 2
    du, dy = u1 - u0, y1 - y0
    pts = [[round((u - um) / du, 4), round((y - ym) / dy, 4)] for u, y in outline]
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(pts, pts[1:] + pts[:1]))
    if area < 0:
        pts.reverse()  # counter-clockwise, as the format wants
    entry = {"name": name, "extrude": pts}
    if axis == "x":
        entry["axis"] = "x"
        offset, size = (at[0], at[1] + ym, at[2] + um), (width, dy, du)
    else:
        offset, size = (at[0] + um, at[1] + ym, at[2]), (du, dy, width)
    _register(name, entry)
    return (bone, _drawing(name, pat), colour, offset, tuple(round(v, 4) for v in size))


def prim(bone, kind, colour, at, size, pat=None):
    d = kind if not pat else dict({"mesh": kind}, **pat)
    return (bone, d, colour, tuple(at), tuple(size))


# ---- Shared cuts (sizes fit the figure of characters.py) ---------------------

TORSO_DEPTH = 0.72  # a torso's front-to-back radius against its width


def bodice(waist=0.132, bust=0.172, shoulder=0.178, hip=0.158):
    """A fitted torso garment's profile, hip to neck: in at the waist, out over the bust."""
    return [(hip, -0.06), (waist, 0.05), (waist + 0.012, 0.15), (bust, 0.27), (bust + 0.003, 0.36),
            (shoulder, 0.44), (0.162, 0.51), (0.115, 0.545), (0.065, 0.57)]


def sleeve(side, name, colour, length, cuff=0.075, top=0.082, flare=None, waves=None, pat=None):
    """A sleeve down the arm from the shoulder; flare widens it to the cuff."""
    hem = flare if flare else cuff
    prof = [(0.07, 0.06), (top, 0.0), ((top + hem) / 2, -length * 0.6), (hem, -length)]
    return [lathe("Arm" + side, name, colour, prof, waves=waves, capped=False, pat=pat)]


def leg_tube(side, name, colour, profile, waves=None, pat=None, capped=False):
    return [lathe("Leg" + side, name, colour, profile, waves=waves, capped=capped, pat=pat)]


def shoe(side, name, colour, outline, width=0.12, pat=None):
    return [extrude("Foot" + side, name, colour, outline, width, pat=pat)]


# ---- The eras --------------------------------------------------------------------

BLACK = rgb("#161616")
WHITE = rgb("#fbfbf6")


def _era_1920s():
    gold, champagne, wine = rgb("#b8923c"), rgb("#ead39a"), rgb("#6b2f3a")
    top = [
        # Sleeveless beaded bodice that falls straight past the waist, deco chevrons.
        lathe("Torso", "1920 top shift", champagne,
              [(0.17, -0.14), (0.168, 0.1), (0.176, 0.3), (0.18, 0.44), (0.15, 0.52), (0.07, 0.56)],
              depth=TORSO_DEPTH, pat=pattern("Zigzag", gold, 6)),
        lathe("Torso", "1920 top sash", gold, [(0.178, -0.16), (0.18, -0.1)], depth=TORSO_DEPTH),
        # The cloche: a bell pulled down to the brows, with a band and a flipped brim.
        lathe("Head", "1920 top cloche", wine,
              [(0.0, 0.245), (0.1, 0.23), (0.152, 0.18), (0.166, 0.12), (0.17, 0.09), (0.198, 0.068),
               (0.19, 0.058)], at=(0, 0, -0.015)),
        lathe("Head", "1920 top band", gold, [(0.169, 0.095), (0.171, 0.125)], at=(0, 0, -0.015)),
        prim("Head", "Sphere", gold, (0.13, 0.11, 0.08), (0.07, 0.07, 0.05)),
    ]
    # A long rope of pearls in a loop down to the waist.
    pearls = [(0.0, 0.02), (0.035, 0.06), (0.06, 0.14), (0.075, 0.24), (0.085, 0.34), (0.095, 0.44)]
    for i, (x, y) in enumerate(pearls):
        z = 0.128 + 0.012 * (y / 0.44)
        for sx in ((1,) if x == 0 else (1, -1)):
            top.append(prim("Torso", "Sphere", WHITE, (sx * x, y, z), (0.045, 0.045, 0.035)))
    middle = [
        # Drop waist at the hip, a straight skirt, two tiers of fringe to the knee.
        lathe("Hips", "1920 middle skirt", champagne,
              [(0.172, 0.02), (0.185, -0.1), (0.188, -0.24)], depth=0.78, capped=False,
              pat=pattern("Zigzag", gold, 6)),
        lathe("Hips", "1920 middle fringe", gold, [(0.2, -0.18), (0.21, -0.33)], depth=0.8,
              waves=(30, 0.14), capped=False),
        lathe("Hips", "1920 middle fringe low", champagne, [(0.198, -0.3), (0.2, -0.45), (0.205, -0.56)],
              depth=0.82, waves=(34, 0.2), capped=False),
        # The low sash's big bow on the hip.
        prim("Hips", "Sphere", wine, (0.09, -0.01, 0.15), (0.09, 0.07, 0.05)),
        prim("Hips", "Sphere", wine, (0.17, -0.01, 0.11), (0.09, 0.07, 0.05)),
        prim("Hips", "Capsule", wine, (0.13, -0.1, 0.14), (0.035, 0.15, 0.025)),
    ]
    heel = [(-0.085, -0.07), (-0.058, -0.07), (-0.05, -0.035), (0.03, -0.058), (0.07, -0.07),
            (0.17, -0.07), (0.19, -0.058), (0.15, -0.035), (0.06, -0.03), (-0.03, -0.02),
            (-0.07, 0.0), (-0.09, -0.03)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1920 bottom tstrap", BLACK, heel, 0.105)
        bottom += [prim("Foot" + s, "Box", gold, (0, -0.01, 0.05), (0.11, 0.02, 0.022)),    # the T's bar
                   prim("Foot" + s, "Box", gold, (0, -0.025, 0.09), (0.022, 0.02, 0.09))]   # ...and stem
        # Sheer stockings rolled down to just under the knee.
        bottom += leg_tube(s, "1920 bottom stocking", rgb("#c9a58a"),
                           [(0.07, -0.44), (0.064, -0.56), (0.058, -0.7), (0.05, -0.86)])
        bottom += [lathe("Leg" + s, "1920 bottom roll", rgb("#b08a6e"), [(0.07, -0.47), (0.078, -0.45),
                                                                         (0.07, -0.43)])]
    return top, middle, bottom


def _era_1930s():
    satin, fur, platinum, silver = rgb("#b9a6d9"), rgb("#f4efe6"), rgb("#efe0a8"), rgb("#8f94a6")
    top = [
        # A bias-cut halter bodice with a cowl, bare shoulders.
        lathe("Torso", "1930 top bodice", satin,
              [(0.16, -0.08), (0.134, 0.05), (0.146, 0.15), (0.172, 0.27), (0.172, 0.38), (0.14, 0.46),
               (0.06, 0.54)],
              depth=TORSO_DEPTH),
        lathe("Torso", "1930 top cowl", rgb("#cdbde6"), [(0.15, 0.3), (0.17, 0.36), (0.14, 0.42)],
              depth=0.85, at=(0, 0, 0.02)),
        # The fur stole: a fat soft roll round the shoulders and down the arms.
        lathe("Torso", "1930 top stole", fur,
              [(0.2, 0.38), (0.27, 0.42), (0.29, 0.47), (0.25, 0.52), (0.17, 0.53)],
              depth=0.62, waves=(18, 0.08)),
        # Long satin opera gloves, elbow to fingertips.
        lathe("ArmL", "1930 top glove", rgb("#ece6f2"), [(0.062, -0.24), (0.056, -0.4), (0.05, -0.52),
                                                  (0.045, -0.6)], capped=True),
        lathe("ArmR", "1930 top glove", rgb("#ece6f2"), [(0.062, -0.24), (0.056, -0.4), (0.05, -0.52),
                                                  (0.045, -0.6)], capped=True),
        # Platinum finger waves: a sleek waved cap of hair, and a jewelled clip.
        lathe("Head", "1930 top waves", platinum,
              [(0.0, 0.205), (0.1, 0.19), (0.148, 0.13), (0.158, 0.08), (0.152, 0.06)],
              at=(0, 0, -0.025), waves=(9, 0.05), pat=pattern("Stripes", rgb("#c9b46e"), 7)),
        # ...and the waves set close at either side of the face.
        prim("Head", "Capsule", platinum, (0.14, 0.0, -0.03), (0.06, 0.18, 0.14), pattern("Stripes", rgb("#c9b46e"), 5)),
        prim("Head", "Capsule", platinum, (-0.14, 0.0, -0.03), (0.06, 0.18, 0.14), pattern("Stripes", rgb("#c9b46e"), 5)),
        prim("Head", "Sphere", silver, (0.12, 0.1, 0.07), (0.06, 0.05, 0.05)),
    ]
    middle = [
        # The gown's skirt: close over the hips, to the floor, a fishtail at the hem.
        lathe("Hips", "1930 middle gown", satin,
              [(0.165, 0.06), (0.185, -0.06), (0.18, -0.3), (0.19, -0.55), (0.24, -0.78), (0.3, -0.9)],
              depth=0.8, capped=False),
        prim("Hips", "Box", silver, (0, 0.04, 0.13), (0.1, 0.06, 0.03)),
    ]
    sandal = [(-0.08, -0.07), (-0.058, -0.07), (-0.05, -0.03), (0.04, -0.058), (0.07, -0.07),
              (0.17, -0.07), (0.18, -0.055), (0.06, -0.045), (-0.05, -0.015), (-0.085, -0.02)]
    # Gunmetal glitter: pale silver vanished against a light button.
    glitter, sparkle = rgb("#5d6276"), pattern("Dots", rgb("#e4e7f0"), 9)
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1930 bottom sandal", glitter, sandal, 0.1, pat=sparkle)
        # A T-bar sandal: an ankle strap, two toe straps and the bar up the instep.
        bottom += [lathe("Foot" + s, "1930 bottom strap", glitter, [(0.058, -0.012), (0.058, 0.03)],
                         capped=False, pat=sparkle),
                   prim("Foot" + s, "Box", glitter, (0, -0.03, 0.1), (0.115, 0.03, 0.03), sparkle),
                   prim("Foot" + s, "Box", glitter, (0, -0.042, 0.145), (0.105, 0.024, 0.026), sparkle),
                   prim("Foot" + s, "Box", glitter, (0, -0.0, 0.05), (0.03, 0.03, 0.11), sparkle)]
    return top, middle, bottom


def _era_1940s():
    navy, red, cream = rgb("#26355e"), rgb("#c8252f"), rgb("#f3ead6")
    top = [
        # The tea dress: a fitted bodice with square padded shoulders and puffed sleeves.
        lathe("Torso", "1940 top bodice", navy, bodice(shoulder=0.19),
              depth=TORSO_DEPTH, pat=pattern("Dots", rgb("#e8e1cf"), 10)),
        prim("Torso", "Box", navy, (0.19, 0.47, 0), (0.12, 0.08, 0.17)),
        prim("Torso", "Box", navy, (-0.19, 0.47, 0), (0.12, 0.08, 0.17)),
        # A white V collar.
        extrude("Torso", "1940 top collar", cream,
                [(-0.1, 0.52), (0.0, 0.34), (0.1, 0.52), (0.06, 0.52), (0.0, 0.42), (-0.06, 0.52)],
                0.02, at=(0, 0, 0.125), axis="z"),
        prim("Torso", "Box", rgb("#a8202a"), (0, -0.05, 0), (0.33, 0.05, 0.24)),  # the belt
        # Rosie's red headscarf with white dots, knotted on top over victory rolls.
        lathe("Head", "1940 top scarf", red,
              [(0.0, 0.225), (0.11, 0.21), (0.158, 0.15), (0.166, 0.1), (0.16, 0.075)],
              at=(0, 0, -0.025), pat=pattern("Dots", WHITE, 9)),
        prim("Head", "Sphere", red, (0.045, 0.235, 0.05), (0.08, 0.07, 0.07), pattern("Dots", WHITE, 4)),
        prim("Head", "Sphere", red, (-0.045, 0.235, 0.05), (0.08, 0.07, 0.07), pattern("Dots", WHITE, 4)),
        prim("Head", "Capsule", rgb("#6b3a22"), (0, 0.1, 0.11), (0.22, 0.06, 0.07)),  # the roll in front
    ]
    # Sleeves half down the upper arm, puffed at the padded shoulder: the 1950s blouse beside it has caps.
    for s in ("L", "R"):
        top += [lathe("Arm" + s, "1940 top sleeve", navy,
                      [(0.075, 0.06), (0.102, 0.0), (0.094, -0.09), (0.076, -0.18), (0.07, -0.23)], capped=False,
                      pat=pattern("Dots", rgb("#e8e1cf"), 10))]
    middle = [
        # A-line knee-length skirt in knife pleats.
        lathe("Hips", "1940 middle skirt", navy,
              [(0.158, 0.07), (0.19, -0.06), (0.26, -0.3), (0.36, -0.64)], depth=0.82,
              waves=(22, 0.04), capped=False, pat=pattern("Dots", rgb("#e8e1cf"), 10)),
    ]
    wedge = [(-0.08, -0.07), (0.17, -0.07), (0.18, -0.055), (0.16, -0.035), (0.08, -0.02),
             (0.02, -0.005), (-0.06, 0.01), (-0.085, -0.01)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1940 bottom wedge", rgb("#c9a470"), [(-0.085, -0.07), (0.17, -0.07),
                                                                 (0.16, -0.05), (0.02, -0.045),
                                                                 (-0.085, -0.015)], 0.11)
        bottom += shoe(s, "1940 bottom upper", red, wedge, 0.1)
        # White ankle socks turned down over the strap.
        bottom += leg_tube(s, "1940 bottom sock", WHITE, [(0.07, -0.78), (0.074, -0.8), (0.06, -0.86)])
    return top, middle, bottom


def _era_1950s():
    white, red, teal, pink = WHITE, rgb("#d6343c"), rgb("#47b5b5"), rgb("#f6a6c1")
    top = [
        # A fitted white blouse in red polka dots, puffed cap sleeves.
        lathe("Torso", "1950 top blouse", white, bodice(), depth=TORSO_DEPTH,
              pat=pattern("Dots", red, 9)),
        # The neckerchief: a red triangle at the throat, its knot to the side.
        extrude("Torso", "1950 top kerchief", red, [(-0.13, 0.53), (0.13, 0.53), (0.0, 0.33)], 0.03,
                at=(0, 0, 0.12), axis="z"),
        prim("Torso", "Sphere", red, (0.07, 0.52, 0.12), (0.07, 0.06, 0.06)),
        # A big red bow on the ponytail.
        prim("Head", "Sphere", red, (0.07, 0.14, -0.13), (0.12, 0.09, 0.05)),
        prim("Head", "Sphere", red, (-0.07, 0.14, -0.13), (0.12, 0.09, 0.05)),
        prim("Head", "Sphere", rgb("#a8232a"), (0, 0.14, -0.14), (0.05, 0.05, 0.05)),
        lathe("Head", "1950 top band", red, [(0.15, 0.1), (0.152, 0.13)], at=(0, 0, -0.03)),
    ]
    top += sleeve("L", "1950 top sleeve", white, 0.12, cuff=0.085, top=0.095, pat=pattern("Dots", red, 9))
    top += sleeve("R", "1950 top sleeve", white, 0.12, cuff=0.085, top=0.095, pat=pattern("Dots", red, 9))
    middle = [
        # The poodle skirt: a full felt circle to the calf, over a petticoat.
        lathe("Hips", "1950 middle poodle", teal,
              [(0.155, 0.075), (0.2, 0.0), (0.33, -0.2), (0.43, -0.46), (0.45, -0.56)],
              depth=0.92, waves=(8, 0.04), capped=False),
        lathe("Hips", "1950 middle petticoat", WHITE, [(0.4, -0.5), (0.44, -0.58)], depth=0.92,
              waves=(26, 0.05), capped=False),
        prim("Hips", "Box", rgb("#222222"), (0, 0.06, 0), (0.33, 0.04, 0.24)),  # a thin belt
        # The poodle: body, head, pompom tail and the lead looping up to the belt.
        prim("Hips", "Sphere", pink, (0.12, -0.36, 0.37), (0.16, 0.1, 0.04)),
        prim("Hips", "Sphere", pink, (0.2, -0.27, 0.33), (0.09, 0.09, 0.04)),
        prim("Hips", "Sphere", pink, (0.04, -0.3, 0.38), (0.05, 0.05, 0.03)),
    ]
    saddle = [(-0.075, -0.07), (0.17, -0.07), (0.185, -0.05), (0.17, -0.025), (0.1, -0.01),
              (0.02, 0.0), (-0.06, 0.005), (-0.08, -0.02)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1950 bottom saddle", WHITE, saddle, 0.12)
        bottom += [prim("Foot" + s, "Box", BLACK, (0, -0.032, 0.05), (0.125, 0.075, 0.1)),   # the saddle
                   prim("Foot" + s, "Box", rgb("#8a2a20"), (0, -0.065, 0.05), (0.125, 0.012, 0.26))]
        # Bobby socks folded over at the ankle.
        bottom += leg_tube(s, "1950 bottom sock", WHITE, [(0.068, -0.6), (0.078, -0.62), (0.074, -0.67),
                                                          (0.062, -0.86)], waves=(14, 0.05))
    return top, middle, bottom


def _era_1960s():
    black, white, orange = rgb("#141414"), WHITE, rgb("#ff7a1a")
    op_art = pattern("Checks", black, 7)
    top = [
        # The mod shift: sleeveless, straight from the shoulders, flaring a little.
        lathe("Torso", "1960 top shift", white,
              [(0.205, -0.1), (0.19, 0.1), (0.182, 0.3), (0.178, 0.44), (0.15, 0.52), (0.07, 0.56)],
              depth=0.76, pat=op_art),
        # A round white collar and a wide headband over a bob.
        lathe("Torso", "1960 top collar", white, [(0.13, 0.5), (0.145, 0.525), (0.1, 0.56)],
              depth=0.9, at=(0, 0, 0.01)),
        lathe("Head", "1960 top headband", orange, [(0.152, 0.1), (0.156, 0.13), (0.15, 0.165)],
              at=(0, 0, -0.03)),
        # Big round earrings.
        prim("Head", "Cylinder", orange, (0.15, -0.07, 0.0), (0.02, 0.08, 0.08)),
        prim("Head", "Cylinder", orange, (-0.15, -0.07, 0.0), (0.02, 0.08, 0.08)),
    ]
    middle = [
        # The mini: an A-line trapeze well above the knee.
        lathe("Hips", "1960 middle mini", white,
              [(0.19, 0.08), (0.215, -0.02), (0.31, -0.21)], depth=0.82, capped=False, pat=op_art),
        lathe("Hips", "1960 middle hem", orange, [(0.307, -0.195), (0.312, -0.22)], depth=0.82, capped=False),
        # Opaque orange tights, and a big ring belt slung low, mod-style.
        lathe("Hips", "1960 middle belt", orange, [(0.2, 0.0), (0.203, 0.03)], depth=0.8),
        prim("Hips", "Sphere", orange, (0, 0.015, 0.165), (0.09, 0.09, 0.025)),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "1960 middle tights", orange, [(0.082, 0.0), (0.066, -0.3), (0.055, -0.5),
                                                             (0.04, -0.86)])
    boot = [(-0.075, -0.07), (0.17, -0.07), (0.19, -0.055), (0.16, -0.03), (0.07, -0.005),
            (0.04, 0.1), (-0.06, 0.1), (-0.08, -0.02)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1960 bottom gogo", white, boot, 0.12)
        # Go-go boots: glossy white shafts to mid-calf, with a low square heel.
        bottom += leg_tube(s, "1960 bottom shaft", white,
                           [(0.075, -0.5), (0.072, -0.6), (0.064, -0.75), (0.066, -0.85)], capped=False)
        bottom += [lathe("Leg" + s, "1960 bottom top", orange, [(0.076, -0.5), (0.077, -0.53)],
                         capped=False)]
    return top, middle, bottom


def _era_1970s():
    orange, brown, cream, denim = rgb("#e8742c"), rgb("#6b3f1d"), rgb("#fff1d6"), rgb("#5277a8")
    swirl = pattern("Swirl", rgb("#ffd23f"), 5)
    top = [
        # A psychedelic print shirt with a huge pointed collar over the shoulders.
        lathe("Torso", "1970 top shirt", orange, bodice(waist=0.14), depth=TORSO_DEPTH, pat=swirl),
        extrude("Torso", "1970 top collar", cream,
                [(-0.24, 0.42), (-0.08, 0.56), (0.0, 0.44), (0.08, 0.56), (0.24, 0.42), (0.03, 0.38),
                 (0.0, 0.3), (-0.03, 0.38)], 0.03, at=(0, 0, 0.12), axis="z"),
        # Round tinted glasses.
        prim("Head", "Sphere", rgb("#c77a2a"), (0.06, 0.03, 0.135), (0.1, 0.09, 0.02)),
        prim("Head", "Sphere", rgb("#c77a2a"), (-0.06, 0.03, 0.135), (0.1, 0.09, 0.02)),
        # A headband across the brow, hippie-style.
        lathe("Head", "1970 top headband", brown, [(0.162, 0.07), (0.164, 0.1)], at=(0, 0, -0.02)),
    ]
    top += sleeve("L", "1970 top sleeve", orange, 0.52, flare=0.12, pat=swirl)
    top += sleeve("R", "1970 top sleeve", orange, 0.52, flare=0.12, pat=swirl)
    middle = [
        # High-waisted bell-bottoms: fitted to the knee, then a wide bell to the floor.
        lathe("Hips", "1970 middle waist", denim, [(0.15, 0.14), (0.17, 0.04), (0.185, -0.08)],
              depth=0.72),
        prim("Hips", "Box", brown, (0, 0.12, 0), (0.31, 0.05, 0.23)),  # a wide belt
        prim("Hips", "Box", rgb("#d9b24a"), (0, 0.12, 0.115), (0.07, 0.06, 0.02)),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "1970 middle bell", denim,
                           [(0.09, 0.02), (0.076, -0.25), (0.066, -0.42), (0.12, -0.68), (0.19, -0.87)])
    platform = [(-0.085, 0.0), (0.19, -0.005), (0.185, 0.025), (0.1, 0.045), (0.03, 0.07),
                (-0.07, 0.08), (-0.09, 0.04)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1970 bottom platform", rgb("#b98a4c"),
                       [(-0.09, -0.07), (0.18, -0.07), (0.195, -0.0), (-0.09, 0.02)], 0.13)
        bottom += shoe(s, "1970 bottom upper", rgb("#ffc21f"), platform, 0.12)
        bottom += [prim("Foot" + s, "Box", brown, (0, -0.035, 0.05), (0.135, 0.02, 0.285))]
    return top, middle, bottom


def _era_1980s():
    pink, cyan, yellow, purple = rgb("#ff3ca6"), rgb("#19e0f0"), rgb("#f4ff3c"), rgb("#7a3cff")
    top = [
        # A neon crop top with huge shoulder pads: the inverted triangle.
        lathe("Torso", "1980 top crop", pink,
              [(0.155, 0.18), (0.172, 0.27), (0.178, 0.36), (0.19, 0.44), (0.162, 0.51), (0.075, 0.565)],
              depth=TORSO_DEPTH,
              pat=pattern("Zigzag", yellow, 5)),
        prim("Torso", "Box", pink, (0.2, 0.48, 0), (0.2, 0.1, 0.22)),
        prim("Torso", "Box", pink, (-0.2, 0.48, 0), (0.2, 0.1, 0.22)),
        # Sweatband on the brow, a side ponytail in a scrunchie.
        lathe("Head", "1980 top sweatband", yellow, [(0.16, 0.05), (0.165, 0.08), (0.16, 0.11)],
              at=(0, 0, -0.01), waves=(16, 0.03)),
        lathe("Head", "1980 top scrunchie", purple, [(0.04, -0.03), (0.06, 0.0), (0.04, 0.03)],
              at=(0.13, 0.13, -0.05), waves=(10, 0.2)),
        prim("Head", "Capsule", rgb("#5a3520"), (0.19, 0.02, -0.05), (0.08, 0.22, 0.08)),
    ]
    top += sleeve("L", "1980 top sleeve", pink, 0.14, cuff=0.09, top=0.1)
    top += sleeve("R", "1980 top sleeve", pink, 0.14, cuff=0.09, top=0.1)
    middle = [
        # A ruffled rara mini in two tiers over neon leggings.
        lathe("Hips", "1980 middle rara", purple, [(0.165, 0.07), (0.22, -0.06), (0.24, -0.1)],
              depth=0.86, waves=(14, 0.12), capped=False),
        lathe("Hips", "1980 middle rara low", pink, [(0.22, -0.07), (0.3, -0.2)], depth=0.86,
              waves=(18, 0.14), capped=False),
        lathe("Hips", "1980 middle seat", cyan, [(0.17, 0.06), (0.18, -0.04), (0.15, -0.1)],
              depth=0.72),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "1980 middle legging", cyan,
                           [(0.084, 0.0), (0.07, -0.3), (0.058, -0.5), (0.056, -0.7)],
                           pat=pattern("Stripes", pink, 6))
    hightop = [(-0.075, -0.07), (0.17, -0.07), (0.18, -0.045), (0.14, -0.02), (0.06, 0.0),
               (0.045, 0.07), (-0.06, 0.07), (-0.085, -0.03)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, "1980 bottom hightop", WHITE, hightop, 0.125)
        bottom += [prim("Foot" + s, "Box", pink, (0, 0.02, 0.0), (0.13, 0.025, 0.1))]  # velcro strap
        # Slouchy neon leg warmers bunched from calf to ankle.
        bottom += leg_tube(s, "1980 bottom warmer", yellow,
                           [(0.085, -0.45), (0.1, -0.55), (0.09, -0.65), (0.105, -0.74), (0.09, -0.82)],
                           waves=(16, 0.08))
    return top, middle, bottom


def _era_1990s():
    red, black, tee, denim = rgb("#b3262a"), rgb("#1d1d1d"), rgb("#eeeeee"), rgb("#7fa3c8")
    plaid = pattern("Plaid", black, 5)
    top = [
        # An oversized open flannel shirt over a white tee, long past the hips.
        lathe("Torso", "1990 top flannel", red,
              [(0.22, -0.2), (0.215, 0.0), (0.21, 0.24), (0.21, 0.42), (0.18, 0.51), (0.08, 0.56)],
              depth=0.74, pat=plaid),
        extrude("Torso", "1990 top tee", tee, [(-0.07, -0.05), (0.07, -0.05), (0.07, 0.5), (0.0, 0.45),
                                              (-0.07, 0.5)], 0.02, at=(0, 0, 0.158), axis="z"),
        # A bucket hat with its brim drooping all round.
        lathe("Head", "1990 top bucket", rgb("#3e4a34"),
              [(0.0, 0.25), (0.13, 0.24), (0.158, 0.17), (0.168, 0.115), (0.25, 0.065), (0.245, 0.052)],
              at=(0, 0, -0.01)),
    ]
    for s in ("L", "R"):
        # Sleeves pushed up the forearm.
        top += sleeve(s, "1990 top sleeve", red, 0.4, cuff=0.09, top=0.1, pat=plaid)
        top += [lathe("Arm" + s, "1990 top roll", rgb("#7a1c1f"), [(0.092, -0.37), (0.098, -0.4), (0.092, -0.43)])]
    middle = [
        # Baggy low jeans, wide and straight, pooling over the shoes.
        lathe("Hips", "1990 middle seat", denim, [(0.17, 0.04), (0.215, -0.06), (0.22, -0.16)], depth=0.76),
        prim("Hips", "Box", rgb("#5a3a22"), (0, 0.03, 0), (0.35, 0.04, 0.26)),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "1990 middle leg", denim,
                           [(0.104, 0.0), (0.108, -0.4), (0.114, -0.7), (0.126, -0.87)])
    boot = [(-0.085, -0.07), (0.18, -0.07), (0.19, -0.04), (0.16, -0.005), (0.08, 0.02),
            (0.05, 0.12), (-0.07, 0.12), (-0.09, -0.02)]
    bottom = []
    for s in ("L", "R"):
        # Black lace-up combat boots on a chunky sole with a yellow welt.
        bottom += shoe(s, "1990 bottom boot", BLACK, boot, 0.13)
        bottom += [prim("Foot" + s, "Box", rgb("#e0c23a"), (0, -0.052, 0.05), (0.136, 0.012, 0.28)),
                   prim("Foot" + s, "Box", rgb("#3a3a3a"), (0, -0.063, 0.05), (0.134, 0.016, 0.28))]
        for k in range(3):  # laces up the front
            bottom.append(prim("Foot" + s, "Box", rgb("#d8d8d8"), (0, 0.015 + k * 0.03, 0.088 - k * 0.01),
                               (0.08, 0.01, 0.016)))
    return top, middle, bottom


def _era_2000s():
    pink, white, denim, tan = rgb("#ff6fb8"), WHITE, rgb("#6fa8dc"), rgb("#c99a6b")
    top = [
        # A cropped velour zip track top, showing the midriff.
        lathe("Torso", "2000 top track", pink,
              [(0.152, 0.16), (0.172, 0.27), (0.176, 0.36), (0.18, 0.44), (0.162, 0.51), (0.075, 0.565)],
              depth=TORSO_DEPTH),
        prim("Torso", "Box", white, (0, 0.36, 0.132), (0.015, 0.4, 0.01)),       # the zip
        # The trucker cap: foam front, mesh back, a long curved brim.
        lathe("Head", "2000 top crown", white, [(0.0, 0.23), (0.12, 0.215), (0.16, 0.14), (0.165, 0.07)],
              at=(0, 0, -0.01)),
        extrude("Head", "2000 top brim", pink, [(0.05, 0.08), (0.24, 0.07), (0.27, 0.055), (0.12, 0.06),
                                                 (0.05, 0.06)], 0.25),
        lathe("Head", "2000 top front", pink, [(0.12, 0.215), (0.16, 0.14), (0.166, 0.08)],
              at=(0, 0.005, 0.02), depth=1.0),
        # Tinted rimless shades.
        prim("Head", "Box", rgb("#9b7bff"), (0, 0.02, 0.14), (0.24, 0.05, 0.02)),
    ]
    top += sleeve("L", "2000 top sleeve", pink, 0.5, cuff=0.07, top=0.085)
    top += sleeve("R", "2000 top sleeve", pink, 0.5, cuff=0.07, top=0.085)
    middle = [
        # Low-rise flares: the waistband under the navel, a rhinestone belt, flare below the knee.
        lathe("Hips", "2000 middle seat", denim, [(0.17, -0.0), (0.185, -0.07), (0.175, -0.14)],
              depth=0.74),
        lathe("Hips", "2000 middle belt", rgb("#e6e6f0"), [(0.172, -0.005), (0.176, 0.02)], depth=0.75,
              pat=pattern("Dots", rgb("#ff6fb8"), 14)),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "2000 middle flare", denim,
                           [(0.08, -0.02), (0.068, -0.3), (0.062, -0.52), (0.095, -0.72), (0.155, -0.87)])
    ugg = [(-0.08, -0.07), (0.17, -0.07), (0.185, -0.04), (0.17, -0.0), (0.1, 0.02), (0.06, 0.06),
           (-0.07, 0.06), (-0.09, -0.03)]
    bottom = []
    for s in ("L", "R"):
        # Sheepskin boots: round, chunky, a fleece cuff at mid-calf.
        bottom += shoe(s, "2000 bottom ugg", tan, ugg, 0.14)
        bottom += leg_tube(s, "2000 bottom shaft", tan, [(0.095, -0.6), (0.092, -0.72), (0.085, -0.86)])
        bottom += [lathe("Leg" + s, "2000 bottom cuff", rgb("#f3e3c8"), [(0.095, -0.56), (0.108, -0.58),
                                                                         (0.098, -0.62)],
                         waves=(12, 0.08))]
    return top, middle, bottom


def _era_2010s():
    oat, charcoal, indigo, white = rgb("#d9cdb8"), rgb("#3b3f46"), rgb("#27375e"), rgb("#f7f7f7")
    top = [
        # An oversized chunky knit, dropping past the hips, ribbed.
        lathe("Torso", "2010 top knit", oat,
              [(0.21, -0.22), (0.23, -0.15), (0.225, 0.1), (0.22, 0.3), (0.215, 0.44), (0.18, 0.52),
               (0.09, 0.57)], depth=0.78, waves=(26, 0.025)),
        lathe("Torso", "2010 top rib", rgb("#cbbfa8"), [(0.232, -0.23), (0.236, -0.16)], depth=0.78,
              waves=(30, 0.05), capped=False),
        lathe("Torso", "2010 top rollneck", oat, [(0.09, 0.5), (0.13, 0.54), (0.13, 0.6), (0.1, 0.63)],
              depth=0.9, waves=(18, 0.05)),
        # A slouchy beanie with a pompom.
        lathe("Head", "2010 top beanie", charcoal,
              [(0.0, 0.28), (0.1, 0.272), (0.15, 0.21), (0.165, 0.14), (0.168, 0.09), (0.165, 0.07)],
              at=(0, 0, -0.03), waves=(20, 0.03)),
        lathe("Head", "2010 top cuff", rgb("#2a2d33"), [(0.168, 0.065), (0.172, 0.115)], at=(0, 0, -0.03),
              waves=(20, 0.04)),
        prim("Head", "Sphere", rgb("#e8e2d6"), (0, 0.3, -0.04), (0.1, 0.1, 0.1)),
    ]
    top += sleeve("L", "2010 top sleeve", oat, 0.56, cuff=0.095, top=0.1, waves=(12, 0.04))
    top += sleeve("R", "2010 top sleeve", oat, 0.56, cuff=0.095, top=0.1, waves=(12, 0.04))
    middle = [
        # Skinny jeans: tight to the ankle, dark indigo, ripped at the knee.
        lathe("Hips", "2010 middle seat", indigo, [(0.165, 0.06), (0.18, -0.04), (0.16, -0.12)], depth=0.74),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "2010 middle skinny", indigo,
                           [(0.084, 0.0), (0.068, -0.3), (0.056, -0.5), (0.052, -0.7)])
        middle += [lathe("Leg" + s, "2010 middle turnup", rgb("#3a4f80"), [(0.055, -0.68), (0.057, -0.73)],
                         capped=False),
                   prim("Leg" + s, "Box", rgb("#c8d2e6"), (0, -0.42, 0.055), (0.06, 0.03, 0.02))]
    sneaker = [(-0.08, -0.07), (0.18, -0.07), (0.19, -0.045), (0.16, -0.018), (0.07, 0.0),
               (0.015, 0.035), (-0.075, 0.035), (-0.09, -0.03)]
    bottom = []
    for s in ("L", "R"):
        # Clean white low sneakers on a thick green sole, a green heel tab and side stripe, bare ankles.
        bottom += shoe(s, "2010 bottom sneaker", white, sneaker, 0.125)
        bottom += [prim("Foot" + s, "Box", rgb("#2f9e62"), (0, 0.005, -0.083), (0.09, 0.05, 0.022)),
                   prim("Foot" + s, "Box", rgb("#3ccf91"), (0, -0.058, 0.05), (0.13, 0.03, 0.275)),
                   prim("Foot" + s, "Box", rgb("#2f9e62"), (0, -0.028, 0.045), (0.128, 0.022, 0.14)),
                   prim("Foot" + s, "Box", rgb("#8a94a6"), (0, 0.0, 0.075), (0.06, 0.012, 0.09))]
    return top, middle, bottom


def _era_2020s():
    lilac, sage, black, cream = rgb("#b7a6f0"), rgb("#9fbf9a"), rgb("#1c1c1f"), rgb("#f1ede4")
    top = [
        # An oversized cropped puffer: fat quilted bands, a high collar.
        lathe("Torso", "2020 top puffer", lilac,
              [(0.2, -0.04), (0.235, 0.02), (0.215, 0.11), (0.245, 0.17), (0.225, 0.26), (0.25, 0.32),
               (0.23, 0.42), (0.22, 0.5), (0.14, 0.56), (0.12, 0.62)], depth=0.8, segments=28,
              pat=pattern("Stripes", rgb("#9483d6"), 7)),
        # A tortoiseshell claw clip in a twisted-up bun, and an earbud.
        prim("Head", "Sphere", rgb("#4a2c1a"), (0, 0.12, -0.14), (0.13, 0.12, 0.1)),
        extrude("Head", "2020 top claw", rgb("#a8652a"),
                [(-0.09, 0.06), (-0.07, 0.14), (-0.03, 0.1), (0.0, 0.16), (0.03, 0.1), (0.07, 0.14),
                 (0.09, 0.06)], 0.05, at=(0, 0.02, -0.19), axis="z", pat=pattern("Dots", rgb("#4a2810"), 5)),
        prim("Head", "Capsule", WHITE, (0.135, -0.02, 0.02), (0.025, 0.07, 0.025)),
    ]
    for s in ("L", "R"):
        top += [lathe("Arm" + s, "2020 top sleeve", lilac,
                      [(0.08, 0.06), (0.11, 0.0), (0.1, -0.1), (0.115, -0.18), (0.1, -0.28),
                       (0.112, -0.36), (0.095, -0.45), (0.075, -0.5)], capped=False)]
    middle = [
        # Black bike shorts to mid-thigh.
        lathe("Hips", "2020 middle seat", black, [(0.165, 0.06), (0.18, -0.04), (0.165, -0.13)], depth=0.74),
        lathe("Hips", "2020 middle waistband", lilac, [(0.166, 0.03), (0.168, 0.07)], depth=0.75),
    ]
    for s in ("L", "R"):
        middle += leg_tube(s, "2020 middle short", black, [(0.086, 0.0), (0.078, -0.2), (0.07, -0.3)])
        # A white stripe down the outer side: sportswear.
        middle += [prim("Leg" + s, "Box", WHITE, (-0.078 if s == "L" else 0.078, -0.15, 0),
                        (0.012, 0.28, 0.03))]
    dad = [(-0.085, -0.07), (0.18, -0.07), (0.195, -0.04), (0.17, -0.01), (0.08, 0.01), (0.03, 0.04),
           (-0.07, 0.04), (-0.095, -0.02)]
    bottom = []
    for s in ("L", "R"):
        # Chunky dad sneakers on a thick, wavy layered sole, with white crew socks.
        bottom += shoe(s, "2020 bottom dad", cream, dad, 0.14, pat=pattern("Zigzag", rgb("#c9c2b4"), 4))
        bottom += shoe(s, "2020 bottom sole", rgb("#9fbf9a"),
                       [(-0.095, -0.07), (0.19, -0.07), (0.2, -0.045), (-0.1, -0.035)], 0.15)
        bottom += leg_tube(s, "2020 bottom sock", WHITE, [(0.062, -0.62), (0.066, -0.66), (0.06, -0.82)],
                           pat=pattern("Stripes", sage, 3))
    return top, middle, bottom


def _era(year, key, name, floor, stripe, accent, sky, prop, pieces):
    top, middle, bottom = pieces()
    return {"year": year, "key": key, "name": name, "floor": rgb(floor), "stripe": rgb(stripe),
            "accent": rgb(accent), "sky": rgb(sky), "prop": prop,
            "top": top, "middle": middle, "bottom": bottom}


# The order here is the order of the wardrobe; the order of play is levels.py's.
ERAS = [
    _era(1920, "1920s", "Roaring Twenties", "#1d1a14", "#c9a24a", "#f2d98c", "#2b2438", "lamp", _era_1920s),
    _era(1950, "1950s", "Rock 'n' Roll Diner", "#f4f1ea", "#d6343c", "#5cc8c8", "#9fd8e6", "jukebox",
         _era_1950s),
    _era(1970, "1970s", "Disco Fever", "#402060", "#ff9a1f", "#ffd23f", "#1a0f2e", "discoball", _era_1970s),
    _era(1980, "1980s", "Neon Aerobics", "#1b1030", "#19f0ff", "#ff3ca6", "#2a0b3d", "neonpalm", _era_1980s),
    _era(1990, "1990s", "Grunge Alley", "#4a4a4a", "#7a9a3a", "#c23b22", "#8c8f94", "graffiti", _era_1990s),
    _era(2000, "2000s", "Y2K Pop", "#ffc2e2", "#b88cff", "#7fe0ff", "#ffe6f4", "flipphone", _era_2000s),
    _era(2010, "2010s", "Athleisure Park", "#dff5ec", "#3ccf91", "#ff6f3c", "#c9ecff", "plant", _era_2010s),
    # New eras. Their streets' own props come with streets.py; until then each
    # borrows the nearest kind there is.
    _era(1930, "1930s", "Silver Screen Glamour", "#15151c", "#c0c4d0", "#e8d8a8", "#1c1a2c", "lamp",
         _era_1930s),
    _era(1940, "1940s", "Swing Canteen", "#3b4a3a", "#c8252f", "#f3ead6", "#8fa3b8", "jukebox", _era_1940s),
    _era(1960, "1960s", "Mod Sixties", "#f2f2f2", "#141414", "#ff7a1a", "#bfe3ff", "plant", _era_1960s),
    _era(2020, "2020s", "Streaming Era", "#e9e4f5", "#b7a6f0", "#9fbf9a", "#dcd6f7", "flipphone", _era_2020s),
]


# The companion: one cut of jacket, trousers and shoes, and each era's colours and marks.
MALE_LEGS = {
    "straight": [(0.088, 0.0), (0.084, -0.4), (0.08, -0.86)],
    "slim": [(0.086, 0.0), (0.08, -0.4), (0.077, -0.86)],
    "flare": [(0.09, 0.0), (0.076, -0.42), (0.13, -0.7), (0.17, -0.87)],
    "baggy": [(0.11, 0.0), (0.112, -0.4), (0.122, -0.87)],
    "cuffed": [(0.088, 0.0), (0.084, -0.4), (0.082, -0.74), (0.094, -0.76), (0.094, -0.82), (0.082, -0.84)],
}


def male_outfit(era):
    """The companion's outfit of an era, cut from the same colours."""
    key = era["key"]
    # shirt or jacket, sleeve length, trousers, leg cut, shoes, shoe height, extras on top
    look = {
        "1920s": ("#3a3a4a", 0.52, "#3a3a4a", "straight", "#3a1f10", 0.0, [
            lathe("Head", "male 1920 boater", rgb("#e8d08a"), [(0.0, 0.22), (0.15, 0.22), (0.15, 0.15),
                                                                (0.24, 0.14), (0.24, 0.125)]),
            prim("Torso", "Box", rgb("#c9a24a"), (0, 0.5, 0.16), (0.1, 0.04, 0.03))]),
        "1930s": ("#15151a", 0.52, "#15151a", "straight", "#0d0d0d", 0.0, [
            extrude("Torso", "male 1930 front", WHITE, [(-0.07, 0.2), (0.07, 0.2), (0.09, 0.52), (-0.09, 0.52)],
                    0.02, at=(0, 0, 0.155), axis="z"),
            prim("Torso", "Box", BLACK, (0, 0.5, 0.17), (0.12, 0.04, 0.02))]),
        "1940s": ("#6b4a32", 0.52, "#6b4a32", "straight", "#4a2a18", 0.0, [
            prim("Torso", "Box", rgb("#c8252f"), (0, 0.34, 0.158), (0.05, 0.3, 0.02)),
            lathe("Head", "male 1940 fedora", rgb("#3a2a1e"),
                  [(0.0, 0.25), (0.12, 0.24), (0.15, 0.13), (0.24, 0.1), (0.23, 0.085)])]),
        # The white tee with its sleeves rolled, and cuffed jeans.
        "1950s": ("#f4f4f0", 0.2, "#2f4f8f", "cuffed", "#111111", 0.0, [
            lathe("ArmL", "male 1950 roll", WHITE, [(0.074, -0.17), (0.08, -0.19), (0.074, -0.21)]),
            lathe("ArmR", "male 1950 roll", WHITE, [(0.074, -0.17), (0.08, -0.19), (0.074, -0.21)])]),
        "1960s": ("#4a4d55", 0.52, "#4a4d55", "slim", "#111111", 0.03, [
            extrude("Torso", "male 1960 shirt", WHITE, [(-0.05, 0.2), (0.05, 0.2), (0.07, 0.52), (-0.07, 0.52)],
                    0.02, at=(0, 0, 0.155), axis="z"),
            prim("Torso", "Box", BLACK, (0, 0.36, 0.166), (0.025, 0.3, 0.02))]),
        "1970s": ("#d9b24a", 0.52, "#5a3a1b", "flare", "#d9c9a3", 0.05, [
            extrude("Torso", "1970 top collar", rgb("#fff1d6"),
                    [(-0.24, 0.42), (-0.08, 0.56), (0.0, 0.44), (0.08, 0.56), (0.24, 0.42), (0.03, 0.38),
                     (0.0, 0.3), (-0.03, 0.38)], 0.03, at=(0, 0, 0.13), axis="z")]),
        "1980s": ("#3c5bff", 0.52, "#e0e0e0", "straight", "#ffffff", 0.02, [
            prim("Torso", "Box", rgb("#ff3ca6"), (0, 0.3, 0.16), (0.42, 0.06, 0.02)),
            lathe("Head", "1980 top sweatband", rgb("#f4ff3c"), [(0.16, 0.05), (0.165, 0.08), (0.16, 0.11)],
                  at=(0, 0, -0.01), waves=(16, 0.03))]),
        "1990s": ("#3f6b3a", 0.52, "#4f78a8", "baggy", "#111111", 0.05, [
            lathe("Head", "2010 top beanie", rgb("#2f3b2f"),
                  [(0.0, 0.28), (0.1, 0.272), (0.15, 0.21), (0.165, 0.14), (0.168, 0.09), (0.165, 0.07)],
                  at=(0, 0, -0.03), waves=(20, 0.03))]),
        "2000s": ("#8fd3ff", 0.5, "#6f6f6f", "baggy", "#f0f0f0", 0.02, [
            lathe("Head", "2000 top crown", WHITE, [(0.0, 0.23), (0.12, 0.215), (0.16, 0.14), (0.165, 0.07)],
                  at=(0, 0, -0.01)),
            extrude("Head", "2000 top brim", rgb("#2f6fd1"), [(0.05, 0.08), (0.24, 0.07), (0.27, 0.055),
                                                               (0.12, 0.06), (0.05, 0.06)], 0.25)]),
        "2010s": ("#3ccf91", 0.52, "#20242a", "slim", "#ff6f3c", 0.02, [
            prim("Torso", "Sphere", rgb("#3ccf91"), (0, 0.56, -0.11), (0.32, 0.18, 0.16))]),
        "2020s": ("#9fbf9a", 0.54, "#b5a57a", "baggy", "#f1ede4", 0.06, [
            prim("Torso", "Sphere", rgb("#9fbf9a"), (0, 0.56, -0.11), (0.34, 0.2, 0.17)),
            lathe("Head", "1990 top bucket", rgb("#1c1c1f"),
                  [(0.0, 0.25), (0.13, 0.24), (0.158, 0.17), (0.168, 0.115), (0.25, 0.065), (0.245, 0.052)],
                  at=(0, 0, -0.01))]),
    }[key]
    jacket, sleeve_len, legs, cut, shoe_col, lift, extras = look
    top = [lathe("Torso", "male top", rgb(jacket),
                 [(0.19, -0.06), (0.2, 0.1), (0.205, 0.3), (0.21, 0.44), (0.18, 0.52), (0.08, 0.57)],
                 depth=0.72)]
    for s in ("L", "R"):
        top += sleeve(s, f"male sleeve {sleeve_len}", rgb(jacket), sleeve_len, cuff=0.07, top=0.088)
    top += extras
    middle = [lathe("Hips", "male seat", rgb(legs), [(0.19, 0.08), (0.2, -0.04), (0.19, -0.12)], depth=0.74)]
    for s in ("L", "R"):
        middle += leg_tube(s, f"male leg {cut}", rgb(legs), MALE_LEGS[cut])
    shoe_outline = [(-0.09, -0.07), (0.19, -0.07), (0.2, -0.04 + lift), (0.16, -0.01 + lift),
                    (0.06, 0.01 + lift), (0.02, 0.04 + lift), (-0.08, 0.04 + lift), (-0.095, -0.02)]
    bottom = []
    for s in ("L", "R"):
        bottom += shoe(s, f"male shoe {lift}", rgb(shoe_col), shoe_outline, 0.13)
    return {"top": top, "middle": middle, "bottom": bottom}
