"""The figures: bones, bare bodies, worn pieces and the models built from them."""
from eras import ERAS, rgb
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


def body_parts(skin, hair, male):
    """The bare figure: (bone, primitive, colour, offset, size)."""
    w = 1.12 if male else 1.0
    parts = [
        ("Torso", "Capsule", skin, (0, 0.24, 0), (0.32 * w, 0.56, 0.22)),
        ("Head", "Sphere", skin, (0, 0.0, 0), (0.26, 0.3, 0.26)),
        ("Head", "Sphere", hair, (0, 0.06, -0.03), (0.28, 0.26, 0.28)),
        ("ArmL", "Capsule", skin, (0, -0.26, 0), (0.1 * w, 0.56, 0.1 * w)),
        ("ArmR", "Capsule", skin, (0, -0.26, 0), (0.1 * w, 0.56, 0.1 * w)),
        ("LegL", "Capsule", skin, (0, -0.42, 0), (0.13 * w, 0.86, 0.13 * w)),
        ("LegR", "Capsule", skin, (0, -0.42, 0), (0.13 * w, 0.86, 0.13 * w)),
        ("FootL", "Box", skin, (0, -0.02, 0.04), (0.1, 0.06, 0.2)),
        ("FootR", "Box", skin, (0, -0.02, 0.04), (0.1, 0.06, 0.2)),
        ("Head", "Sphere", rgb("#2b2b2b"), (-0.06, 0.02, 0.12), (0.04, 0.05, 0.02)),
        ("Head", "Sphere", rgb("#2b2b2b"), (0.06, 0.02, 0.12), (0.04, 0.05, 0.02)),
    ]
    if not male:
        # A plain leotard she starts in; every era's pieces cover it.
        parts += [("Torso", "Capsule", BASE, (0, 0.2, 0), (0.335, 0.46, 0.235)),
                  ("Hips", "Box", BASE, (0, -0.01, 0), (0.3, 0.16, 0.2))]
        parts.append(("Head", "Capsule", hair, (0, -0.12, -0.12), (0.2, 0.36, 0.1)))  # ponytail
        parts.append(("Head", "Sphere", rgb("#d9534f"), (0, -0.07, 0.125), (0.07, 0.025, 0.02)))
    return parts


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
