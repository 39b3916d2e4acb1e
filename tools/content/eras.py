"""The seven fashion eras: names, years, palettes and the shapes of their pieces.

Each piece is a list of parts. A part is a primitive bound to a bone of the
character (so it moves with it), with an offset and a size in that bone's space:

    (bone, primitive, colour, offset, size)

Bones: Hips, Torso, Head, ArmL, ArmR, LegL, LegR, FootL, FootR (see characters.py).
Colours are (r, g, b) in 0..1. To add an era, add an entry here and a level in
levels.py, then run tools/content/build_content.py.
"""

import math


def rgb(hexcode):
    hexcode = hexcode.lstrip("#")
    return tuple(int(hexcode[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


# Shared silhouettes, so pieces of different eras differ where it matters.
def fitted_top(colour, sleeve=None, length=0.42, width=0.36):
    parts = [("Torso", "Capsule", colour, (0, 0.24, 0), (width, length + 0.12, 0.26))]
    if sleeve:
        # The yoke closes the gap between the body and the sleeves at the shoulders.
        parts += [("Torso", "Capsule", sleeve, (0, 0.5, 0), (width + 0.16, 0.12, 0.22)),
                  ("ArmL", "Capsule", sleeve, (0, -0.1, 0), (0.14, 0.32, 0.14)),
                  ("ArmR", "Capsule", sleeve, (0, -0.1, 0), (0.14, 0.32, 0.14))]
    return parts


def trouser_legs(colour, flare=None, rise=0.08):
    parts = [("Hips", "Box", colour, (0, rise, 0), (0.36, 0.2, 0.24)),
             ("LegL", "Capsule", colour, (0, -0.36, 0), (0.16, 0.78, 0.16)),
             ("LegR", "Capsule", colour, (0, -0.36, 0), (0.16, 0.78, 0.16))]
    if flare:
        parts += [("LegL", "Cone", flare, (0, -0.72, 0), (0.3, 0.3, 0.3)),
                  ("LegR", "Cone", flare, (0, -0.72, 0), (0.3, 0.3, 0.3))]
    return parts


def shoes(colour, height=0.1, length=0.26, extra=None):
    parts = [("FootL", "Box", colour, (0, height / 2 - 0.05, 0.05), (0.14, height, length)),
             ("FootR", "Box", colour, (0, height / 2 - 0.05, 0.05), (0.14, height, length))]
    return parts + (extra or [])


ERAS = [
    {
        "year": 1920, "key": "1920s", "name": "Roaring Twenties",
        "floor": rgb("#1d1a14"), "stripe": rgb("#c9a24a"), "accent": rgb("#f2d98c"),
        "sky": rgb("#2b2438"),
        "top": [  # drop-waist beaded dress top and a cloche hat
            ("Torso", "Capsule", rgb("#e8cf8f"), (0, 0.18, 0), (0.36, 0.62, 0.26)),
            ("Torso", "Box", rgb("#b8923c"), (0, -0.02, 0), (0.38, 0.06, 0.28)),
            ("Head", "Sphere", rgb("#6b3b3b"), (0, 0.1, 0), (0.3, 0.2, 0.3)),
            ("Head", "Cylinder", rgb("#6b3b3b"), (0, 0.03, 0), (0.36, 0.03, 0.36)),
        ],
        "middle": [  # fringed knee skirt
            ("Hips", "Cylinder", rgb("#d8b865"), (0, -0.1, 0), (0.4, 0.26, 0.3)),
        ] + [("Hips", "Box", rgb("#f5e2a8"), (0.19 * math.sin(a), -0.32, 0.14 * math.cos(a)), (0.05, 0.22, 0.03))
             for a in [i * math.pi / 6 for i in range(12)]],
        "bottom": shoes(rgb("#151515"), 0.1, 0.24, [  # T-strap heels and stockings
            ("LegL", "Capsule", rgb("#d9b99b"), (0, -0.55, 0), (0.12, 0.4, 0.12)),
            ("LegR", "Capsule", rgb("#d9b99b"), (0, -0.55, 0), (0.12, 0.4, 0.12)),
        ]),
        "prop": "lamp",
    },
    {
        "year": 1950, "key": "1950s", "name": "Rock 'n' Roll Diner",
        "floor": rgb("#f4f1ea"), "stripe": rgb("#d6343c"), "accent": rgb("#5cc8c8"),
        "sky": rgb("#9fd8e6"),
        "top": fitted_top(rgb("#fbfbf6"), rgb("#fbfbf6")) + [  # white blouse, neckerchief, head bow
            ("Torso", "Cone", rgb("#d6343c"), (0, 0.4, 0.12), (0.18, 0.16, 0.06)),
            ("Head", "Cylinder", rgb("#d6343c"), (0, 0.12, 0), (0.3, 0.05, 0.3)),
            ("Head", "Sphere", rgb("#d6343c"), (0.1, 0.16, 0.04), (0.12, 0.08, 0.08)),
            ("Head", "Sphere", rgb("#d6343c"), (-0.1, 0.16, 0.04), (0.12, 0.08, 0.08)),
        ],
        "middle": [  # the poodle skirt
            ("Hips", "Cone", rgb("#52b8b8"), (0, -0.2, 0), (0.95, 0.5, 0.95)),
            ("Hips", "Sphere", rgb("#f6a6c1"), (0.2, -0.3, 0.25), (0.14, 0.14, 0.06)),
        ],
        "bottom": shoes(rgb("#222222"), 0.1, 0.28, [  # saddle shoes and bobby socks
            ("FootL", "Box", rgb("#ffffff"), (0, 0.02, 0.12), (0.15, 0.08, 0.1)),
            ("FootR", "Box", rgb("#ffffff"), (0, 0.02, 0.12), (0.15, 0.08, 0.1)),
            ("LegL", "Capsule", rgb("#ffffff"), (0, -0.68, 0), (0.15, 0.16, 0.15)),
            ("LegR", "Capsule", rgb("#ffffff"), (0, -0.68, 0), (0.15, 0.16, 0.15)),
        ]),
        "prop": "jukebox",
    },
    {
        "year": 1970, "key": "1970s", "name": "Disco Fever",
        "floor": rgb("#402060"), "stripe": rgb("#ff9a1f"), "accent": rgb("#ffd23f"),
        "sky": rgb("#1a0f2e"),
        "top": fitted_top(rgb("#e8742c"), rgb("#e8742c")) + [  # wide-collar shirt
            ("Torso", "Box", rgb("#fff1d6"), (0, 0.52, 0.1), (0.34, 0.06, 0.1)),
        ],
        "middle": trouser_legs(rgb("#8a5a2b"), flare=rgb("#8a5a2b")),  # bell-bottom flares
        "bottom": shoes(rgb("#d9c9a3"), 0.24, 0.26, [  # platform shoes on thick cork soles
            ("FootL", "Box", rgb("#6b3f1d"), (0, -0.02, 0.05), (0.16, 0.12, 0.28)),
            ("FootR", "Box", rgb("#6b3f1d"), (0, -0.02, 0.05), (0.16, 0.12, 0.28)),
        ]),
        "prop": "discoball",
    },
    {
        "year": 1980, "key": "1980s", "name": "Neon Aerobics",
        "floor": rgb("#1b1030"), "stripe": rgb("#19f0ff"), "accent": rgb("#ff3ca6"),
        "sky": rgb("#2a0b3d"),
        "top": fitted_top(rgb("#ff3ca6"), None, 0.3) + [  # crop top, shoulder pads, sweatband
            ("Torso", "Box", rgb("#ff3ca6"), (0, 0.46, 0), (0.58, 0.12, 0.3)),
            ("Head", "Cylinder", rgb("#faff3c"), (0, 0.05, 0), (0.3, 0.06, 0.3)),
        ],
        "middle": trouser_legs(rgb("#19d5f0")),  # shiny leggings
        "bottom": shoes(rgb("#ffffff"), 0.16, 0.28, [  # high-tops and leg warmers
            ("LegL", "Cylinder", rgb("#faff3c"), (0, -0.62, 0), (0.2, 0.2, 0.2)),
            ("LegR", "Cylinder", rgb("#faff3c"), (0, -0.62, 0), (0.2, 0.2, 0.2)),
        ]),
        "prop": "neonpalm",
    },
    {
        "year": 1990, "key": "1990s", "name": "Grunge Alley",
        "floor": rgb("#4a4a4a"), "stripe": rgb("#7a9a3a"), "accent": rgb("#c23b22"),
        "sky": rgb("#8c8f94"),
        "top": fitted_top(rgb("#a8261e"), rgb("#a8261e"), 0.5, 0.4) + [  # flannel shirt, beanie
            ("Torso", "Box", rgb("#1f1f1f"), (0, 0.36, 0.13), (0.42, 0.05, 0.02)),
            ("Torso", "Box", rgb("#1f1f1f"), (0, 0.24, 0.13), (0.42, 0.05, 0.02)),
            ("Torso", "Box", rgb("#1f1f1f"), (0, 0.08, 0.13), (0.42, 0.05, 0.02)),
            ("Torso", "Box", rgb("#1f1f1f"), (0.08, 0.2, 0.135), (0.05, 0.5, 0.02)),
            ("Head", "Sphere", rgb("#2f3b2f"), (0, 0.12, 0), (0.29, 0.2, 0.29)),
        ],
        "middle": trouser_legs(rgb("#4f78a8")) + [  # ripped jeans
            ("LegL", "Box", rgb("#d9b99b"), (0, -0.3, 0.07), (0.1, 0.06, 0.04)),
        ],
        "bottom": shoes(rgb("#111111"), 0.2, 0.3),  # combat boots
        "prop": "graffiti",
    },
    {
        "year": 2000, "key": "2000s", "name": "Y2K Pop",
        "floor": rgb("#ffc2e2"), "stripe": rgb("#b88cff"), "accent": rgb("#7fe0ff"),
        "sky": rgb("#ffe6f4"),
        "top": fitted_top(rgb("#9b7bff"), None, 0.28) + [  # baby tee, rhinestone heart, tinted shades
            ("Torso", "Sphere", rgb("#f2f2ff"), (0, 0.3, 0.13), (0.1, 0.09, 0.03)),
            ("Head", "Box", rgb("#ff4fb8"), (0, 0.02, 0.14), (0.26, 0.07, 0.03)),
        ],
        "middle": [  # low-rise denim mini
            ("Hips", "Cylinder", rgb("#6fa8dc"), (0, -0.06, 0), (0.4, 0.16, 0.3)),
            ("Hips", "Box", rgb("#c0c0c0"), (0, 0.03, 0.0), (0.42, 0.03, 0.32)),
        ],
        "bottom": shoes(rgb("#c99a6b"), 0.12, 0.26, [  # fluffy boots
            ("LegL", "Cylinder", rgb("#c99a6b"), (0, -0.62, 0), (0.2, 0.26, 0.2)),
            ("LegR", "Cylinder", rgb("#c99a6b"), (0, -0.62, 0), (0.2, 0.26, 0.2)),
        ]),
        "prop": "flipphone",
    },
    {
        "year": 2010, "key": "2010s", "name": "Athleisure Park",
        "floor": rgb("#dff5ec"), "stripe": rgb("#3ccf91"), "accent": rgb("#ff6f3c"),
        "sky": rgb("#c9ecff"),
        "top": fitted_top(rgb("#9aa3ad"), rgb("#9aa3ad"), 0.46, 0.4) + [  # hoodie and a cap
            ("Torso", "Sphere", rgb("#9aa3ad"), (0, 0.56, -0.1), (0.3, 0.16, 0.14)),
            ("Head", "Sphere", rgb("#20242a"), (0, 0.11, 0), (0.28, 0.16, 0.28)),
            ("Head", "Box", rgb("#20242a"), (0, 0.09, 0.16), (0.22, 0.03, 0.14)),
        ],
        "middle": trouser_legs(rgb("#20242a")),  # yoga leggings
        "bottom": shoes(rgb("#fafafa"), 0.12, 0.3, [  # running sneakers with neon soles
            ("FootL", "Box", rgb("#ff6f3c"), (0, -0.04, 0.05), (0.15, 0.03, 0.31)),
            ("FootR", "Box", rgb("#ff6f3c"), (0, -0.04, 0.05), (0.15, 0.03, 0.31)),
        ]),
        "prop": "plant",
    },
]


def male_outfit(era):
    """The companion's outfit of an era, cut from the same colours."""
    key = era["key"]
    top = {
        "1920s": [("Torso", "Capsule", rgb("#2a2a3a"), (0, 0.24, 0), (0.44, 0.6, 0.3)),
                  ("Head", "Cylinder", rgb("#1a1a1a"), (0, 0.16, 0), (0.3, 0.12, 0.3))],
        "1950s": [("Torso", "Capsule", rgb("#f2f2f2"), (0, 0.24, 0), (0.44, 0.6, 0.3)),
                  ("Torso", "Box", rgb("#d6343c"), (0, 0.1, 0.15), (0.46, 0.05, 0.02))],
        "1970s": [("Torso", "Capsule", rgb("#d9b24a"), (0, 0.24, 0), (0.44, 0.6, 0.3)),
                  ("Torso", "Box", rgb("#fff1d6"), (0, 0.52, 0.12), (0.4, 0.06, 0.1))],
        "1980s": [("Torso", "Capsule", rgb("#3c5bff"), (0, 0.24, 0), (0.5, 0.6, 0.32))],
        "1990s": [("Torso", "Capsule", rgb("#3f6b3a"), (0, 0.24, 0), (0.46, 0.62, 0.3))],
        "2000s": [("Torso", "Capsule", rgb("#8fd3ff"), (0, 0.24, 0), (0.44, 0.6, 0.3))],
        "2010s": [("Torso", "Capsule", rgb("#3ccf91"), (0, 0.24, 0), (0.46, 0.62, 0.32))],
    }[key]
    middle = trouser_legs({
        "1920s": rgb("#2a2a3a"), "1950s": rgb("#2f4f8f"), "1970s": rgb("#5a3a1b"),
        "1980s": rgb("#e0e0e0"), "1990s": rgb("#4f78a8"), "2000s": rgb("#6f6f6f"),
        "2010s": rgb("#20242a")}[key], flare=rgb("#5a3a1b") if key == "1970s" else None)
    bottom = shoes({
        "1920s": rgb("#3a1f10"), "1950s": rgb("#111111"), "1970s": rgb("#d9c9a3"),
        "1980s": rgb("#ffffff"), "1990s": rgb("#111111"), "2000s": rgb("#f0f0f0"),
        "2010s": rgb("#ff6f3c")}[key], 0.14 if key != "1970s" else 0.22, 0.3)
    return {"top": top, "middle": middle, "bottom": bottom}
