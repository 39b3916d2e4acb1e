"""The figures: bones, bare bodies, worn pieces and the models built from them."""
import math

from eras import ERAS, extrude, lathe, rgb
from scene_json import box_collider, mesh, obj

SKIN = rgb("#f1c3a1")
HAIR = rgb("#4a2c1a")
BASE = rgb("#b9b0cc")
MALE_SKIN = rgb("#d9a07a")
MALE_HAIR = rgb("#2a1a10")

# Bone layout (local to the parent bone), feet at the model's origin.
BONES = [
    ("Hips", None, (0, 0.95, 0)),
    ("Torso", "Hips", (0, 0.05, 0)),
    ("Head", "Hips/Torso", (0, 0.66, 0)),
    ("ArmL", "Hips/Torso", (-0.24, 0.52, 0)),
    ("ArmR", "Hips/Torso", (0.24, 0.52, 0)),
    ("LegL", "Hips", (-0.1, -0.02, 0)),
    ("LegR", "Hips", (0.1, -0.02, 0)),
    ("FootL", "Hips/LegL", (0, -0.86, 0)),
    ("FootR", "Hips/LegR", (0, -0.86, 0)),
]


def bone_path(name):
    for b, parent, _ in BONES:
        if b == name:
            return (parent + "/" if parent else "") + b
    raise KeyError(name)


def _limbs(skin, male):
    """Smooth limbs: tapering arms with a shoulder and a hand, shaped legs, feet."""
    k = 1.13 if male else 1.0
    sfx = " m" if male else " f"
    arm = [(0.0, 0.045), (0.04 * k, 0.035), (0.05 * k, 0.0), (0.048 * k, -0.08), (0.04 * k, -0.25),
           (0.036 * k, -0.3), (0.038 * k, -0.36), (0.03 * k, -0.5), (0.026 * k, -0.55), (0.0, -0.57)]
    leg = [(0.0, 0.04), (0.065 * k, 0.03), (0.074 * k, -0.02), (0.07 * k, -0.12), (0.06 * k, -0.3),
           (0.046 * k, -0.42), (0.05 * k, -0.52), (0.046 * k, -0.62), (0.033 * k, -0.78),
           (0.03 * k, -0.86), (0.0, -0.875)]
    hand = [(0.0, 0.0), (0.028, -0.01), (0.036, -0.05), (0.034, -0.09), (0.02, -0.115), (0.0, -0.12)]
    # The foot seen from its outer side: heel at -z, toes at +z, sole at the bottom.
    foot = [(-0.055, -0.05), (0.13, -0.05), (0.15, -0.035), (0.145, -0.015), (0.1, 0.0), (0.03, 0.02),
            (-0.02, 0.035), (-0.05, 0.025), (-0.062, -0.01)]
    left = [
        lathe_part("ArmL", "body arm" + sfx, skin, arm, segments=16),
        # The shoulder's round sits a little toward the body, closing the gap to the torso.
        ellipsoid_part("ArmL", skin, (0.03, -0.05, 0), (0.13 * k, 0.12 * k, 0.105 * k)),
        lathe_part("ArmL", "body hand", skin, hand, at=(0, -0.54, 0.005), width=0.55 * k, depth=k,
                   segments=12),
        lathe_part("LegL", "body leg" + sfx, skin, leg, segments=16),
        extrude_part("FootL", "body foot", skin, foot, 0.085 * k, axis="x"),
    ]
    return left + [mirror_x(p) for p in left]


def _face(skin, male):
    """Eyes with whites, brows, a nose, a mouth and (hers) cheeks, on the head's front (+z)."""
    brow_col = rgb("#3a2416") if not male else rgb("#22160e")
    lip = rgb("#c8444a") if not male else rgb("#a8655a")
    brow = [(-0.03, -0.004), (-0.015, 0.004), (0.0, 0.007), (0.015, 0.004), (0.03, -0.004),
            (0.03, 0.004), (0.015, 0.013), (0.0, 0.016), (-0.015, 0.013), (-0.03, 0.004)]
    smile = [(-0.036, 0.008), (-0.018, -0.005), (0.0, -0.01), (0.018, -0.005), (0.036, 0.008),
             (0.018, 0.003), (0.0, 0.001), (-0.018, 0.003)]
    bh = 1.6 if male else 1.0
    brow = [(u, v * bh) for u, v in brow]
    left = [
        ellipsoid_part("Head", rgb("#fbfbf7"), (-0.05, 0.012, 0.12), (0.062, 0.052, 0.032)),
        ellipsoid_part("Head", rgb("#3b2519"), (-0.05, 0.01, 0.132), (0.036, 0.042, 0.02)),
        ellipsoid_part("Head", rgb("#ffffff"), (-0.042, 0.02, 0.142), (0.011, 0.011, 0.006), lo=True),
        extrude_part("Head", "face brow" + (" m" if male else ""), brow_col, brow, 0.012, at=(-0.05, 0.046, 0.127)),
    ]
    if not male:
        left.append(ellipsoid_part("Head", rgb("#f3a3a0"), (-0.075, -0.045, 0.1), (0.044, 0.028, 0.016)))
    else:
        left.append(ellipsoid_part("Head", skin, (-0.128, 0.0, -0.005), (0.03, 0.06, 0.045)))  # ear
    parts = left + [mirror_x(p) for p in left]
    parts += [
        ellipsoid_part("Head", skin, (0, -0.028, 0.133), (0.03, 0.042, 0.032)),  # nose
        extrude_part("Head", "face smile", lip, smile, 0.012, at=(0, -0.076, 0.118)),
    ]
    return parts


def _hair(hair, male):
    """A style of its own: a cap, the back's volume and a fringe, and her ponytail."""
    if male:
        cap = [(0.136, 0.085), (0.142, 0.11), (0.13, 0.145), (0.1, 0.175), (0.055, 0.19), (0.0, 0.195)]
        parts = [
            lathe_part("Head", "hair cap m", hair, cap, at=(0, 0, -0.01), depth=1.07, waves=(14, 0.05)),
            ellipsoid_part("Head", hair, (0, 0.04, -0.04), (0.282, 0.24, 0.23)),        # back and sides
            ellipsoid_part("Head", hair, (0.025, 0.15, 0.075), (0.17, 0.075, 0.11)),    # the quiff
            ellipsoid_part("Head", hair, (-0.122, 0.04, 0.035), (0.025, 0.08, 0.04)),   # sideburns
            ellipsoid_part("Head", hair, (0.122, 0.04, 0.035), (0.025, 0.08, 0.04)),
        ]
        return parts
    cap = [(0.14, 0.075), (0.146, 0.1), (0.138, 0.135), (0.11, 0.165), (0.065, 0.185), (0.0, 0.19)]
    tail = [(0.03, 0.07), (0.05, 0.03), (0.056, -0.05), (0.046, -0.15), (0.026, -0.25), (0.0, -0.3)]
    parts = [
        lathe_part("Head", "hair cap f", hair, cap, at=(0, 0, -0.012), depth=1.07),
        ellipsoid_part("Head", hair, (0, 0.01, -0.045), (0.288, 0.3, 0.24)),           # back and sides
        # The fringe: locks swept to one side across the forehead.
        ellipsoid_part("Head", hair, (-0.07, 0.11, 0.098), (0.1, 0.07, 0.07)),
        ellipsoid_part("Head", hair, (-0.015, 0.118, 0.11), (0.1, 0.064, 0.06)),
        ellipsoid_part("Head", hair, (0.045, 0.12, 0.104), (0.09, 0.06, 0.06)),
        ellipsoid_part("Head", hair, (0.092, 0.1, 0.08), (0.06, 0.08, 0.07)),
        # A high ponytail with its tie.
        ellipsoid_part("Head", rgb("#d9534f"), (0, 0.085, -0.142), (0.07, 0.06, 0.05)),
        lathe_part("Head", "hair ponytail", hair, tail, at=(0, 0.02, -0.175), waves=(9, 0.12),
                   segments=18),
    ]
    return parts


def body_parts(skin, hair, male):
    """The bare figure: (bone, drawing, colour, offset, size), drawings as in eras.py.

    The bones' layout is unchanged from the primitive figure, and so are the
    widths the pieces were cut for: hips 0.30 m, chest 0.32 m by 0.22 m deep,
    arms 0.10 m, legs 0.15 m at the thigh, feet 0.09 m by 0.2 m.
    """
    if male:
        pelvis = [(0.0, -0.13), (0.07, -0.125), (0.125, -0.095), (0.148, -0.045), (0.15, 0.0),
                  (0.145, 0.05), (0.135, 0.085), (0.0, 0.09)]
        torso = [(0.0, -0.03), (0.135, -0.03), (0.133, 0.08), (0.147, 0.2), (0.165, 0.34),
                 (0.176, 0.45), (0.16, 0.51), (0.11, 0.55), (0.062, 0.57), (0.056, 0.66), (0.0, 0.67)]
        head = [(0.0, -0.16), (0.06, -0.155), (0.095, -0.13), (0.118, -0.08), (0.128, -0.03), (0.132, 0.02),
                (0.128, 0.07), (0.113, 0.11), (0.08, 0.145), (0.04, 0.162), (0.0, 0.167)]
    else:
        pelvis = [(0.0, -0.135), (0.07, -0.13), (0.125, -0.1), (0.15, -0.05), (0.152, 0.0),
                  (0.14, 0.05), (0.125, 0.085), (0.0, 0.09)]
        torso = [(0.0, -0.03), (0.118, -0.03), (0.112, 0.05), (0.125, 0.15), (0.15, 0.27), (0.155, 0.36),
                 (0.165, 0.44), (0.16, 0.49), (0.125, 0.53), (0.07, 0.555), (0.047, 0.58), (0.045, 0.66),
                 (0.0, 0.67)]
        head = [(0.0, -0.155), (0.05, -0.15), (0.085, -0.125), (0.11, -0.08), (0.125, -0.03), (0.13, 0.02),
                (0.127, 0.07), (0.112, 0.11), (0.08, 0.145), (0.04, 0.162), (0.0, 0.167)]
    sfx = " m" if male else " f"
    parts = [
        lathe_part("Hips", "body pelvis" + sfx, skin, pelvis, depth=0.72, segments=20),
        lathe_part("Torso", "body torso" + sfx, skin, torso, depth=0.72, segments=20),
        lathe_part("Head", "body head" + sfx, skin, head, depth=1.08, segments=20),
    ]
    parts += _limbs(skin, male) + _face(skin, male) + _hair(hair, male)
    if not male:
        # A plain leotard she starts in; every era's pieces cover it.
        leo_top = [(0.0, -0.04), (0.122, -0.04), (0.117, 0.05), (0.13, 0.15), (0.157, 0.27), (0.162, 0.36),
                   (0.166, 0.43), (0.12, 0.46), (0.0, 0.47)]
        leo_low = [(r * 1.035, y * 1.02) for r, y in pelvis]
        parts += [lathe_part("Torso", "leotard top", BASE, leo_top, depth=0.72, segments=20),
                  lathe_part("Hips", "leotard briefs", BASE, leo_low, depth=0.74, segments=20)]
    return parts


def ellipsoid_part(bone, colour, centre, size, lo=False):
    """A small round part on a registered low-poly ellipsoid (the Sphere is 768 triangles)."""
    rings, segments = (2, 8) if lo else (4, 14)
    prof = [(math.sin(math.pi * i / (2 * rings)), math.cos(math.pi * i / (2 * rings))) for i in range(2 * rings + 1)]
    b, drawing, _, _, _ = lathe(bone, "blob lo" if lo else "blob", colour, [(round(r, 4), round(y, 4)) for r, y in prof],
                                segments=segments)
    return (bone, drawing, colour, tuple(centre), tuple(size))


def lathe_part(bone, name, colour, profile, at=(0, 0, 0), depth=1.0, width=1.0, segments=24, waves=None,
               capped=True):
    """A lathe drawn in metres; `width` and `depth` squash its round section along x and z."""
    b, drawing, c, off, size = lathe(bone, name, colour, profile, at=at, depth=depth, segments=segments,
                                     waves=waves, capped=capped)
    return (b, drawing, c, off, (round(size[0] * width, 4), size[1], size[2]))


def extrude_part(bone, name, colour, outline, thickness, at=(0, 0, 0), axis="z"):
    return extrude(bone, name, colour, outline, thickness, at=at, axis=axis)


def mirror_x(part):
    """The same part on the figure's other side."""
    bone, drawing, colour, off, size = part
    bone = {"ArmL": "ArmR", "ArmR": "ArmL", "LegL": "LegR", "LegR": "LegL",
            "FootL": "FootR", "FootR": "FootL"}.get(bone, bone)
    return (bone, drawing, colour, (-off[0], off[1], off[2]), size)


RAGDOLL_MASS = {"Hips": 1.4, "Torso": 1.6, "Head": 0.9, "ArmL": 0.35, "ArmR": 0.35,
                "LegL": 0.45, "LegR": 0.45, "FootL": 0.2, "FootR": 0.2}


def model(name, model_path, skinned, skin, hair, male, outfits, ragdoll=False, position=(0, 0, 0),
          hips_y=0.95, extra_components=None, pieces_active=True, pose=None):
    """A character: bones, bare body parts bound to bones, and one object per outfit piece.

    outfits: list of (year, {"top": parts, "middle": parts, "bottom": parts}).
    Returns (object, {year: {"top": path, ...}}).
    """
    bones = {}
    root_children = []
    for b, parent, pos in BONES:
        p = pos if b != "Hips" else (0, hips_y, 0)
        comps = []
        if ragdoll:
            size = {"Hips": (0.34, 0.24, 0.24), "Torso": (0.34, 0.5, 0.24), "Head": (0.28, 0.3, 0.28),
                    "ArmL": (0.12, 0.5, 0.12), "ArmR": (0.12, 0.5, 0.12), "LegL": (0.15, 0.8, 0.15),
                    "LegR": (0.15, 0.8, 0.15), "FootL": (0.12, 0.08, 0.22), "FootR": (0.12, 0.08, 0.22)}[b]
            centre = {"Torso": (0, 0.25, 0), "ArmL": (0, -0.25, 0), "ArmR": (0, -0.25, 0),
                      "LegL": (0, -0.4, 0), "LegR": (0, -0.4, 0)}.get(b, (0, 0, 0))
            # Every body gets the same kick impulse, so light limbs and a heavy trunk
            # come apart in speed: the figure tumbles instead of sailing off upright.
            comps.append({"type": "Rigidbody", "isKinematic": True, "mass": RAGDOLL_MASS[b]})
            comps.append(box_collider(size, centre))
            if parent:
                comps.append({"type": "Joint", "connectedBody": model_path + "/" + parent})
        o = obj(b, p, rotation=(pose or {}).get(b), components=comps or None)
        bones[b] = o
        if parent:
            # attach under the last bone of the parent path
            bones[parent.split("/")[-1]].setdefault("children", []).append(o)
        else:
            root_children.append(o)

    body = obj("Body", components=[
        mesh(prim, c, off, size, skinned=skinned, bone=model_path + "/" + bone_path(b))
        for (b, prim, c, off, size) in body_parts(skin, hair, male)])
    root_children.append(body)

    wardrobe = []
    paths = {}
    for year, outfit in outfits:
        slots = {}
        pieces = []
        for slot in ("top", "middle", "bottom"):
            piece_name = f"{slot.capitalize()} {year}"
            pieces.append(obj(piece_name, active=pieces_active, components=[
                mesh(prim, c, off, size, skinned=skinned, bone=model_path + "/" + bone_path(b))
                for (b, prim, c, off, size) in outfit[slot]]))
            slots[slot] = f"{model_path}/Wardrobe/{year}/{piece_name}"
        wardrobe.append(obj(str(year), children=pieces))
        paths[year] = slots
    root_children.append(obj("Wardrobe", children=wardrobe))
    return obj(name, position, components=extra_components, children=root_children), paths


def character_entries(paths, icons=True):
    entries = []
    for era in ERAS:
        y = era["year"]
        p = paths[y]
        e = {"_year": y}
        for slot, field in (("top", "_top"), ("middle", "_middle"), ("bottom", "_bottom")):
            e[field] = {"clotheObj": p[slot]}
            if icons:
                e[field]["clotheImage"] = f"icon {y} {slot}"
        entries.append(e)
    return entries
