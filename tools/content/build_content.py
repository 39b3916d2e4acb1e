#!/usr/bin/env python3
"""Writes the game's scene files from the era and level tables.

    python3 tools/content/build_content.py

Output (committed, readable, and fine to edit by hand for small tweaks):
    assets/scenes/main.scene.json      the scene: managers, the couple, camera, interface
    assets/levels/<key>.json           one level template (and its gate) per file

The engine reads only the JSON; this script is how the team keeps seven eras
consistent. See docs/content.md for adding an era or a level.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from eras import ERAS, male_outfit, rgb  # noqa: E402
from levels import LEVELS, TUNING  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")


# ---- small builders ------------------------------------------------------------

def col(c, a=1.0):
    return [round(c[0], 3), round(c[1], 3), round(c[2], 3), a]


def obj(name, position=None, rotation=None, scale=None, components=None, children=None,
        active=None, tag=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = [round(v, 4) for v in position]
    if rotation is not None:
        o["rotation"] = [round(v, 3) for v in rotation]
    if scale is not None:
        o["scale"] = scale if isinstance(scale, (int, float)) else [round(v, 4) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(prim, colour, offset=(0, 0, 0), size=(1, 1, 1), skinned=False, bone=None, alpha=1.0):
    m = {"type": "SkinnedMeshRenderer" if skinned else "MeshRenderer", "mesh": prim,
         "color": col(colour, alpha)}
    if any(offset):
        m["offset"] = [round(v, 4) for v in offset]
    if tuple(size) != (1, 1, 1):
        m["scale"] = [round(v, 4) for v in size]
    if bone:
        m["bone"] = bone
    return m


def box_collider(size, center=(0, 0, 0), trigger=False):
    c = {"type": "BoxCollider", "size": list(size)}
    if any(center):
        c["center"] = list(center)
    if trigger:
        c["isTrigger"] = True
    return c


# ---- characters --------------------------------------------------------------------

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


# ---- animation -------------------------------------------------------------------------

def keys(*pairs):
    return [[round(t, 3), round(x, 2), round(y, 2), round(z, 2)] for t, (x, y, z) in pairs]


def loop_swing(length, amp, phase=0.0, axis=0, steps=8, base=(0, 0, 0)):
    out = []
    for i in range(steps + 1):
        t = length * i / steps
        v = list(base)
        v[axis] += amp * math.sin(2 * math.pi * (i / steps) + phase)
        out.append((t, tuple(v)))
    return keys(*out)


def clips_for(prefixes, male):
    """Idle, walk, turn, dance, sad (and the male's kick), keyed on each prefix's bones."""
    def track(prefix, bone, prop, k):
        return {"path": (prefix + "/" if prefix else "") + bone_path(bone), "property": prop, "keys": k}

    def on_all(build):
        tracks = []
        for prefix in prefixes:
            tracks += build(prefix)
        return tracks

    walk_len = 0.8
    clips = [
        {"name": "idle", "length": 2.4, "loop": True, "tracks": on_all(lambda p: [
            track(p, "Torso", "rotation", loop_swing(2.4, 2.0, 0, 0, 4)),
            track(p, "ArmL", "rotation", loop_swing(2.4, 3.0, 0, 2, 4, (0, 0, -6))),
            track(p, "ArmR", "rotation", loop_swing(2.4, 3.0, 0, 2, 4, (0, 0, 6))),
            track(p, "Head", "rotation", loop_swing(2.4, 4.0, 1.0, 1, 4)),
        ])},
        {"name": "walk", "length": walk_len, "loop": True, "tracks": on_all(lambda p: [
            track(p, "LegL", "rotation", loop_swing(walk_len, 28)),
            track(p, "LegR", "rotation", loop_swing(walk_len, 28, math.pi)),
            track(p, "ArmL", "rotation", loop_swing(walk_len, 22, math.pi, 0, 8, (0, 0, -5))),
            track(p, "ArmR", "rotation", loop_swing(walk_len, 22, 0, 0, 8, (0, 0, 5))),
            track(p, "Torso", "position", keys((0, (0, 0.05, 0)), (walk_len / 4, (0, 0.09, 0)),
                                               (walk_len / 2, (0, 0.05, 0)), (3 * walk_len / 4, (0, 0.09, 0)),
                                               (walk_len, (0, 0.05, 0)))),
            track(p, "Torso", "rotation", loop_swing(walk_len, 4, 0, 1)),
        ])},
        {"name": "dance", "length": 1.0, "loop": True, "tracks": on_all(lambda p: [
            track(p, "ArmL", "rotation", loop_swing(1.0, 25, 0, 0, 8, (0, 0, -150))),
            track(p, "ArmR", "rotation", loop_swing(1.0, 25, math.pi, 0, 8, (0, 0, 150))),
            track(p, "Hips", "rotation", loop_swing(1.0, 14, 0, 1)),
            track(p, "Torso", "position", keys((0, (0, 0.05, 0)), (0.25, (0, 0.12, 0)), (0.5, (0, 0.05, 0)),
                                               (0.75, (0, 0.12, 0)), (1.0, (0, 0.05, 0)))),
            track(p, "Head", "rotation", loop_swing(1.0, 10, 0, 2)),
            track(p, "LegL", "rotation", loop_swing(1.0, 10, 0, 0)),
            track(p, "LegR", "rotation", loop_swing(1.0, 10, math.pi, 0)),
        ])},
        {"name": "sad", "length": 3.0, "loop": True, "tracks": on_all(lambda p: [
            track(p, "Head", "rotation", keys((0, (28, 0, 0)), (1.5, (32, 6, 0)), (3.0, (28, 0, 0)))),
            track(p, "Torso", "rotation", keys((0, (12, 0, 0)), (1.5, (14, 0, 0)), (3.0, (12, 0, 0)))),
            track(p, "ArmL", "rotation", keys((0, (8, 0, -2)), (3.0, (8, 0, -2)))),
            track(p, "ArmR", "rotation", keys((0, (8, 0, 2)), (3.0, (8, 0, 2)))),
        ])},
    ]
    if not male:
        clips.append({"name": "turn", "length": 0.6, "loop": False, "tracks": on_all(lambda p: [
            track(p, "Hips", "rotation", keys((0, (0, 0, 0)), (0.2, (0, 120, 0)), (0.4, (0, 240, 0)),
                                              (0.6, (0, 360, 0)))),
            track(p, "ArmL", "rotation", keys((0, (0, 0, -10)), (0.3, (0, 0, -70)), (0.6, (0, 0, -10)))),
            track(p, "ArmR", "rotation", keys((0, (0, 0, 10)), (0.3, (0, 0, 70)), (0.6, (0, 0, 10)))),
        ])})
    else:
        clips.append({"name": "kick", "length": 1.1, "loop": False,
                      "events": [{"time": 0.5, "method": "StartAnimation"}],
                      "tracks": on_all(lambda p: [
                          track(p, "LegR", "rotation", keys((0, (0, 0, 0)), (0.3, (30, 0, 0)),
                                                            (0.5, (-85, 0, 0)), (0.7, (-60, 0, 0)),
                                                            (1.1, (0, 0, 0)))),
                          track(p, "Torso", "rotation", keys((0, (0, 0, 0)), (0.5, (-12, 0, 0)),
                                                             (1.1, (0, 0, 0)))),
                          track(p, "ArmL", "rotation", keys((0, (0, 0, -10)), (0.5, (-40, 0, -40)),
                                                            (1.1, (0, 0, -10)))),
                          track(p, "ArmR", "rotation", keys((0, (0, 0, 10)), (0.5, (40, 0, 40)),
                                                            (1.1, (0, 0, 10)))),
                      ])})
    return clips


def animator(prefixes, male):
    states = []
    if male:
        states.append({"name": "Kik", "clip": "kick", "conditions": [{"parameter": "Kik", "value": True}],
                       "blend": 0.1})
    else:
        states.append({"name": "Turn", "clip": "turn", "trigger": "Turn", "blend": 0.08})
    states += [
        {"name": "Walk", "clip": "walk", "conditions": [{"parameter": "Walk", "value": True}]},
        {"name": "Dance", "clip": "dance", "conditions": [{"parameter": "Dance", "value": True}]},
        {"name": "Sad", "clip": "sad", "conditions": [{"parameter": "Sad", "value": True}]},
        {"name": "Idle", "clip": "idle", "conditions": []},
    ]
    params = ["Idle", "Walk", "Dance", "Sad"] + (["Kik"] if male else [])
    return {"type": "Animator", "clips": clips_for(prefixes, male), "states": states, "parameters": params}


# ---- levels ------------------------------------------------------------------------------

def era_by_key(key):
    for e in ERAS:
        if e["key"] == key:
            return e
    raise KeyError(key)


def prop(kind, era, x, z, i):
    a, s = era["accent"], era["stripe"]
    name = f"Prop {i}"
    side = -1 if x < 0 else 1
    if kind == "lamp":
        return obj(name, (x, -0.8, z), components=[
            mesh("Cylinder", rgb("#2a2418"), (0, 1.4, 0), (0.12, 2.8, 0.12)),
            mesh("Sphere", a, (0, 2.95, 0), (0.4, 0.4, 0.4)),
            mesh("Cone", s, (0, 3.2, 0), (0.5, 0.3, 0.5))])
    if kind == "jukebox":
        return obj(name, (x, -0.8, z), (0, -90 * side, 0), components=[
            mesh("Box", s, (0, 0.7, 0), (0.9, 1.4, 0.6)),
            mesh("Cylinder", a, (0, 1.45, 0), (0.9, 0.5, 0.6)),
            mesh("Box", rgb("#ffe27a"), (0, 0.9, 0.31), (0.6, 0.5, 0.02))])
    if kind == "discoball":
        return obj(name, (x, -0.8, z), components=[
            mesh("Cylinder", rgb("#888888"), (0, 1.6, 0), (0.06, 3.2, 0.06)),
            mesh("Sphere", rgb("#d8d8e8"), (0, 3.3, 0), (0.7, 0.7, 0.7)),
            mesh("Box", a, (0, 0.05, 0), (1.2, 0.1, 1.2))])
    if kind == "neonpalm":
        return obj(name, (x, -0.8, z), components=[
            mesh("Cylinder", a, (0, 1.5, 0), (0.14, 3.0, 0.14)),
            mesh("Cone", s, (0.5, 3.0, 0), (0.9, 0.25, 0.3)),
            mesh("Cone", s, (-0.5, 3.0, 0), (0.9, 0.25, 0.3)),
            mesh("Cone", a, (0, 3.05, 0.5), (0.3, 0.25, 0.9))])
    if kind == "graffiti":
        return obj(name, (x + side * 0.6, -0.8, z), components=[
            mesh("Box", rgb("#6a6a6a"), (0, 1.2, 0), (0.3, 2.4, 3.0)),
            mesh("Box", a, (-side * 0.16, 1.4, -0.5), (0.02, 0.8, 1.2)),
            mesh("Box", s, (-side * 0.16, 0.9, 0.6), (0.02, 0.6, 1.0))])
    if kind == "flipphone":
        return obj(name, (x, -0.8, z), (0, 20 * side, 0), components=[
            mesh("Box", rgb("#c0c0d0"), (0, 0.7, 0), (0.6, 1.4, 0.16)),
            mesh("Box", s, (0, 1.0, 0.09), (0.45, 0.5, 0.02)),
            mesh("Box", rgb("#c0c0d0"), (0, 1.75, -0.25), (0.6, 0.8, 0.12))])
    if kind == "plant":
        return obj(name, (x, -0.8, z), components=[
            mesh("Cylinder", rgb("#f5f5f5"), (0, 0.3, 0), (0.6, 0.6, 0.6)),
            mesh("Sphere", s, (0, 1.0, 0), (1.0, 1.0, 1.0)),
            mesh("Sphere", rgb("#2e9e6b"), (0.2, 1.4, 0.1), (0.6, 0.6, 0.6))])
    raise KeyError(kind)


def gate_template(era, name):
    a, s = era["accent"], era["stripe"]
    return obj(f"Gate {name}", components=None, children=[
        obj("Sign", (0, 3.6, 0), components=[
            {"type": "TextMesh", "text": name.upper(), "height": 0.55, "color": col((1, 1, 1))},
            {"type": "UILookatCamera"}]),
        obj("Pillar L", (-3.1, -0.8, 0), components=[mesh("Box", s, (0, 2.0, 0), (0.5, 4.0, 0.5))]),
        obj("Pillar R", (3.1, -0.8, 0), components=[mesh("Box", s, (0, 2.0, 0), (0.5, 4.0, 0.5))]),
        obj("Arch", (0, 3.4, 0), components=[mesh("Box", a, (0, 0.2, 0), (6.8, 0.5, 0.5)),
                                             mesh("Box", rgb("#1c1c28"), (0, 0.25, -0.05), (5.4, 0.9, 0.3))]),
    ])


def level_template(level, index):
    era = era_by_key(level["era"])
    key = level.get("key", era["key"])
    name = level.get("name", era["name"])
    t = TUNING
    root = f"Level {key}"
    length = 2 * t["levelLengt"]
    children = []
    # The street: bands of two colours, curbs, and a ground the ragdoll lands on.
    children.append(obj("Ground", (0, -1.3, length / 2), components=[
        box_collider((30, 1, length + 2)), mesh("Box", era["floor"], (0, 0, 0), (9, 1, length))]))
    bands = []
    for b in range(int(length // 6)):
        z = 3 + b * 6
        bands.append(obj(f"Band {b}", (0, -0.79, z), components=[
            mesh("Box", era["stripe"] if b % 2 == 0 else era["accent"], (0, 0, 0), (9, 0.02, 1.2),
                 alpha=1.0)]))
    children.append(obj("Bands", children=bands))
    children.append(obj("Curb L", (-4.7, -0.6, length / 2), components=[mesh("Box", era["accent"], (0, 0, 0), (0.4, 0.4, length))]))
    children.append(obj("Curb R", (4.7, -0.6, length / 2), components=[mesh("Box", era["accent"], (0, 0, 0), (0.4, 0.4, length))]))
    children.append(obj("Apron", (0, -1.31, -4.0), components=[
        mesh("Box", era["floor"], (0, 0, 0), (9, 1, 8))]))
    children.append(obj("Lawn", (0, -1.32, length / 2), components=[mesh("Box", era["sky"], (0, 0, 0), (40, 0.9, length))]))
    props = []
    for i, z in enumerate(range(5, int(length), 9)):
        props.append(prop(era["prop"], era, -5.8 if i % 2 == 0 else 5.8, float(z), i))
        props.append(prop(era["prop"], era, 5.8 if i % 2 == 0 else -5.8, float(z) + 4.5, i + 100))
    children.append(obj("Props", children=props))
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
    }
    template = obj(root, (0, 0, 0), components=[info], children=children)
    return key, {"comment": f"Level template: {name} ({era['year']}).",
                 "templates": [template, gate_template(era, key if False else name)
                               | {"name": f"Gate {key}"}]}


# ---- interface -----------------------------------------------------------------------

WHITE = (1, 1, 1)
INK = rgb("#2b1d3a")
PINK = rgb("#ff5fa2")
GOLD = rgb("#ffc93c")
BLUE = rgb("#5a6cff")
GREEN = rgb("#3ccf6e")


def image(size, colour=WHITE, sprite=None, alpha=1.0, fill=None, fill_amount=None, raycast=False):
    c = {"type": "Image", "size": list(size), "color": col(colour, alpha), "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    if fill is not None:
        c["fillMethod"] = fill
    if fill_amount is not None:
        c["fillAmount"] = fill_amount
    return c


def text(t, size=60, colour=WHITE, box=(900, 100), align=1):
    return {"type": "Text", "text": t, "fontSize": size, "color": col(colour), "size": list(box), "align": align}


def button(method, target="Canvas", component="UIController", size=(420, 140)):
    return {"type": "Button", "onClick": [{"target": target, "component": component, "method": method}]}


def sprites():
    defs = []

    def shapes(name, *items):
        defs.append({"name": name, "shapes": [
            {"kind": k, "center": list(c), "size": list(s), "rotation": r, "color": col(colour)}
            for (k, c, s, r, colour) in items]})

    # kinds: 0 rect, 1 circle, 2 triangle, 3 rounded rect
    shapes("rounded", (3, (0, 0), (1, 1), 0, WHITE))
    shapes("circle", (1, (0, 0), (1, 1), 0, WHITE))
    shapes("heart", (1, (-0.22, 0.15), (0.52, 0.52), 0, WHITE), (1, (0.22, 0.15), (0.52, 0.52), 0, WHITE),
           (2, (0, -0.16), (0.9, 0.62), 180, WHITE))
    shapes("star", (2, (0, 0.1), (0.9, 0.7), 0, WHITE), (2, (0, -0.1), (0.9, 0.7), 180, WHITE))
    shapes("check", (3, (-0.2, -0.08), (0.17, 0.46), 45, WHITE), (3, (0.1, 0.02), (0.17, 0.78), -35, WHITE))
    shapes("frame", (3, (0, 0.46), (1, 0.08), 0, WHITE), (3, (0, -0.46), (1, 0.08), 0, WHITE),
           (3, (-0.46, 0), (0.08, 1), 0, WHITE), (3, (0.46, 0), (0.08, 1), 0, WHITE))
    shapes("emoji happy", (1, (0, 0), (1, 1), 0, GOLD), (1, (-0.18, 0.12), (0.14, 0.2), 0, INK),
           (1, (0.18, 0.12), (0.14, 0.2), 0, INK), (1, (0, -0.14), (0.52, 0.4), 0, INK),
           (1, (0, -0.06), (0.6, 0.38), 0, GOLD),
           (1, (-0.3, -0.05), (0.14, 0.1), 0, PINK), (1, (0.3, -0.05), (0.14, 0.1), 0, PINK))
    shapes("emoji sad", (1, (0, 0), (1, 1), 0, rgb("#7fb2ff")), (1, (-0.18, 0.12), (0.14, 0.2), 0, INK),
           (1, (0.18, 0.12), (0.14, 0.2), 0, INK), (1, (0, -0.26), (0.5, 0.34), 0, INK),
           (1, (0, -0.34), (0.58, 0.34), 0, rgb("#7fb2ff")),
           (1, (0.22, -0.02), (0.08, 0.16), 0, rgb("#3c6fd1")))
    shapes("finger", (3, (0, -0.1), (0.36, 0.6), 0, WHITE), (1, (0, 0.25), (0.36, 0.36), 0, WHITE))
    return defs


def icon_sprites(paths, piece_euler):
    defs = []
    for era in ERAS:
        y = era["year"]
        for slot in ("top", "middle", "bottom"):
            defs.append({"name": f"icon {y} {slot}", "icon": paths[y][slot],
                         "iconEuler": list(piece_euler[slot]), "iconZoom": 1.0})
    return defs


def choice_panel(slot, label):
    buttons = []
    for i, x in enumerate((-330, 0, 330)):
        buttons.append(obj(f"Button {i + 1}", (x, -40, 0), components=[
            image((290, 290), WHITE, "rounded", raycast=True),
            {"type": "Button"},
            {"type": "ButtonEvent"},
            {"type": "WiggleButtons"}],
            children=[
                obj("Shade", (0, 0, 0), components=[image((262, 262), rgb("#eef0f7"), "rounded")]),
                obj("Icon", (0, 0, 0), components=[image((250, 250), WHITE)]),
                obj("Selected", (0, 0, 0), active=False, children=[
                    obj("Ring", (0, 0, 0), components=[image((304, 304), GOLD, "frame")]),
                    obj("Tick", (105, 105, 0), components=[image((70, 70), rgb("#3ccf6e"), "circle")],
                        children=[obj("Mark", components=[image((44, 44), WHITE, "check")])]),
                ]),
            ]))
    panel = obj(f"Panel {label}", (0, -560, 0), active=False, components=[
        {"type": "PanelsController", "clotheType": slot,
         "listButtons": [f"Canvas/Panels/Panel {label}/Button {i + 1}" for i in range(3)]}],
        children=[obj("Title", (0, 0, 0), components=[image((1040, 470), INK, "rounded", alpha=0.82)],
                      children=[obj("Label", (0, 190, 0), components=[
                          text(f"PICK A {label.upper()}", 54, GOLD, (900, 70))])])] + buttons)
    return panel


def canvas():
    hud = obj("InGame", active=False, children=[
        obj("Top Bar", (0, 860, 0), components=[image((1040, 150), INK, "rounded", alpha=0.75)]),
        obj("Level", (-360, 880, 0), components=[text("LEVEL 1", 46, WHITE, (300, 60))]),
        obj("Level Name", (140, 880, 0), components=[text("", 46, GOLD, (640, 60))]),
        obj("Progress", (-183.5, 815, 0), children=[
            obj("Track", (183.5, 0, 0), components=[image((380, 26), rgb("#ffffff"), "rounded", alpha=0.35)]),
            obj("Fill", (183.5, 0, 0), components=[image((367, 20), PINK, None, fill=1, fill_amount=0)]),
            obj("Marker", (0, 0, 0), components=[image((48, 48), GOLD, "circle")],
                children=[obj("Dot", components=[image((22, 22), INK, "circle")])]),
        ]),
        obj("Flag", (215, 815, 0), components=[image((40, 40), WHITE, "star")]),
        obj("Timer", (0, -240, 0), active=False, components=[image((760, 44), INK, "rounded", alpha=0.8)],
            children=[obj("Fill", (0, 0, 0), components=[image((740, 28), GOLD, None, fill=1)])]),
    ])
    menu = obj("Menu", children=[
        obj("Shade", components=[image((1080, 1920), INK, None, alpha=0.18)]),
        obj("Card", (0, 430, 0), components=[image((960, 480), INK, "rounded", alpha=0.72)]),
        obj("Title", (0, 560, 0), components=[text("ERA RUNWAY", 120, WHITE, (1000, 150))]),
        obj("Subtitle", (0, 450, 0), components=[text("Dress for the era!", 58, GOLD, (1000, 80))]),
        obj("Level", (0, 330, 0), components=[text("LEVEL 1", 64, WHITE, (600, 80))]),
        obj("Level Name", (0, 250, 0), components=[text("", 52, GOLD, (1000, 70))]),
        obj("Tap Pill", (0, -560, 0), components=[image((720, 140), PINK, "rounded", alpha=0.92)]),
        obj("Tap", (0, -560, 0), components=[text("TAP TO START", 76, WHITE, (1000, 100))]),
        obj("Finger", (90, -730, 0), rotation=(0, 0, 20), components=[image((120, 150), WHITE, "finger")]),
    ])
    hearts = lambda: [obj(f"Heart {i + 1}", ((i - 1) * 170, 0, 0), children=[
        obj("Empty", components=[image((140, 140), rgb("#e7dcec"), "heart")]),
        obj("Full", components=[image((140, 140), PINK, "heart", fill=1, fill_amount=0)])])
        for i in range(3)]
    win = obj("Win", active=False, children=[
        obj("Shade", components=[image((1080, 1920), INK, None, alpha=0.12)]),
        obj("Card", (0, 590, 0), components=[image((940, 560), WHITE, "rounded", alpha=0.95)]),
        obj("Title", (0, 790, 0), components=[text("STYLE ICON!", 96, PINK, (900, 120))]),
        obj("Percentage", (0, 640, 0), components=[text("", 120, INK, (600, 140))]),
        obj("Hearts", (0, 450, 0), children=hearts()),
        obj("Next", (0, -600, 0), components=[image((480, 150), PINK, "rounded", raycast=True),
                                               button("NextLevel"), {"type": "WiggleButtons"}],
            children=[obj("Label", components=[text("NEXT", 70, WHITE, (400, 90))])]),
        obj("Keep Walking", (0, -780, 0), components=[image((600, 110), GOLD, "rounded", raycast=True),
                                                      button("NextLevelUpdateUI"), {"type": "WiggleButtons"}],
            children=[obj("Label", components=[text("KEEP WALKING", 50, INK, (560, 70))])]),
    ])
    lose = obj("Restart", active=False, children=[
        obj("Shade", components=[image((1080, 1920), INK, None, alpha=0.12)]),
        obj("Card", (0, 590, 0), components=[image((940, 560), WHITE, "rounded", alpha=0.95)]),
        obj("Title", (0, 790, 0), components=[text("FASHION FAIL", 96, BLUE, (900, 120))]),
        obj("Percentage", (0, 640, 0), components=[text("", 120, INK, (600, 140))]),
        obj("Hearts", (0, 450, 0), children=hearts()),
        obj("Retry", (0, -640, 0), components=[image((520, 160), BLUE, "rounded", raycast=True),
                                                button("RestartLevel"), {"type": "WiggleButtons"}],
            children=[obj("Label", components=[text("TRY AGAIN", 64, WHITE, (440, 90))])]),
    ])
    cards = []
    for i, label in enumerate(("TOP", "MIDDLE", "BOTTOM")):
        cards.append(obj(f"Card {label}", (800, 640 - i * 210, 0), active=False,
                         components=[image((400, 180), WHITE, "rounded")], children=[
                             obj("Grade", (120, -4, 0), components=[text("0", 110, PINK, (160, 130))]),
                             obj("Slot", (-70, 0, 0), components=[text(label, 50, INK, (260, 70))]),
                             obj("Star", (165, 62, 0), components=[image((56, 56), GOLD, "star")]),
                         ]))
    # The cards slide in to local x 400; the parent moves them inside the canvas.
    grades = obj("Grades", (-110, 0, 0), children=cards)
    ending = obj("Ending Bar", (0, -690, 0), active=False,
                 components=[image((920, 210), INK, "rounded", alpha=0.88)],
                 children=[obj("Fill", (0, -34, 0), components=[image((840, 60), GREEN, None, fill=1, fill_amount=0)]),
                           obj("Label", (0, 52, 0), components=[text("STYLE SCORE", 56, GOLD, (600, 70))])])
    panels = obj("Panels", children=[choice_panel("top", "Top"), choice_panel("midlle", "Middle"),
                                     choice_panel("bottom", "Bottom")])
    ui = {
        "type": "UIController",
        "mainPanel": "Canvas/Menu", "restartPanel": "Canvas/Restart", "winPanel": "Canvas/Win",
        "inGamePanel": "Canvas/InGame",
        "finarpercentage": ["Canvas/Win/Percentage", "Canvas/Restart/Percentage"],
        "levelName": ["Canvas/InGame/Level Name", "Canvas/Menu/Level Name"],
        "tutorial": "Canvas/Menu/Tap", "finger": "Canvas/Menu/Finger", "swipetxt": "Canvas/Menu/Subtitle",
        "fillBar": "Canvas/InGame/Progress/Fill", "playerPosImage": "Canvas/InGame/Progress/Marker",
        "heart": [f"Canvas/{p}/Hearts/Heart {i + 1}/Full" for p in ("Win", "Restart") for i in range(3)],
        "finalGrades": [f"Canvas/Grades/Card {l}" for l in ("TOP", "MIDDLE", "BOTTOM")],
        "endingFill": "Canvas/Ending Bar/Fill",
        "levelText": ["Canvas/InGame/Level", "Canvas/Menu/Level"],
    }
    return obj("Canvas", components=[{"type": "Canvas"}, ui],
               children=[hud, panels, grades, ending, menu, win, lose])


# ---- the scene ---------------------------------------------------------------------------

def main_scene(level_files):
    t = TUNING
    female_outfits = [(e["year"], e) for e in ERAS]
    male_outfits = [(e["year"], male_outfit(e)) for e in ERAS]
    female, fpaths = model("Female", "Runner/Female", False, SKIN, HAIR, False, female_outfits,
                           position=(-1.06, -0.8, 0))
    # The ending model stands where the runner model does; its root sits higher so
    # the kick (from the male's feet toward this root) lifts it off the ground.
    lift = 0.8
    ending, epaths = model("EndingFemale", "Runner/EndingFemale", True, SKIN, HAIR, False, female_outfits,
                           ragdoll=True, position=(-1.06, -0.8 + lift, 0), hips_y=0.95 - lift,
                           extra_components=[{"type": "Animator", "parameters": []},
                                             {"type": "FemaleContoller",
                                              "characterInfoList": None}])
    ending["components"][1]["characterInfoList"] = character_entries(epaths, icons=False)
    # The icons show each piece on a hidden mannequin with its arms and legs apart,
    # so sleeves, skirts and shoes read at a glance whatever the runner is doing.
    mannequin, ipaths = model("Icon Mannequin", "Icon Mannequin", False, SKIN, HAIR, False, female_outfits,
                              pose={"ArmL": (0, 0, -38), "ArmR": (0, 0, 38),
                                    "LegL": (0, 0, -7), "LegR": (0, 0, 7)})
    mannequin["active"] = False
    mannequin["children"] = [c for c in mannequin["children"] if c["name"] != "Body"]
    figure, mpaths = model("Figure", "Runner/Male/Figure", False, MALE_SKIN, MALE_HAIR, True, male_outfits)
    male = obj("Male", (0.1, -0.8, 0.25), components=[
        animator(["Figure"], True), {"type": "AnimationEvent"},
        {"type": "MaleController", "maleChar": character_entries(mpaths, icons=False)}],
        children=[figure])

    effects = [
        obj("True Emoji", (-1.06, 1.2, 0), active=False, components=[{
            "type": "ParticleSystem", "burst": 4, "rate": 4, "duration": 0.8, "lifetime": 1.0, "speed": 0.9,
            "spread": 0.45, "size": 0.2, "gravity": -0.3, "sprite": "emoji happy"}]),
        obj("False Emoji", (-1.06, 1.2, 0), active=False, components=[{
            "type": "ParticleSystem", "burst": 4, "rate": 4, "duration": 0.8, "lifetime": 1.0, "speed": 0.9,
            "spread": 0.45, "size": 0.2, "gravity": -0.3, "sprite": "emoji sad"}]),
    ]
    stages = [
        # The choice is seen from her front, three quarters, so the outfit shows above the panel.
        obj("ZoomIn", (0.1, 1.2, 3.6), (16, 198, 0)),
        obj("ZoomOut", (0.0, 2.9, -6.4), (14, 0, 0)),
        obj("FinalCam", (0.0, 3.6, -8.0), (17, 0, 0)),
        obj("GradeCam", (-1.0, 2.0, 8.4), (10, 180, 0)),
    ]
    runner = obj("Runner", (0, 0, 0), components=[
        {"type": "PlayerController",
         "female": "Runner/Female",
         "characterInfoList": character_entries(fpaths),
         "NumberNeedsToWin": t["NumberNeedsToWin"], "speed": t["speed"],
         "slowMotionSpeed": t["slowMotionSpeed"], "UIStopTime": t["UIStopTime"],
         "TimerBar": "Canvas/InGame/Timer", "TimerFillImage": "Canvas/InGame/Timer/Fill",
         "MaleAnim": "Runner/Male", "FemaleAnim": "Runner",
         "endingFemale": "Runner/EndingFemale", "ragDollForce": t["ragDollForce"],
         "trueEmoji": "Runner/True Emoji", "falseEmoji": "Runner/False Emoji"},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        box_collider((0.6, 1.4, 0.6), (0, 0.0, 0), trigger=True),
        animator(["Female", "EndingFemale"], False),
    ], children=[female, ending, male] + effects + stages)

    camera = obj("Camera Rig", (0.0, 2.9, -6.4), (14, 0, 0), tag="MainCamera", components=[
        {"type": "Camera", "fieldOfView": 52, "clearColor": col(rgb("#9fd8e6"))},
        {"type": "CameraController", "followOnlyZ": True, "lookAt": False, "smoothSpeed": 1.0,
         "zoomIN": "Runner/ZoomIn", "zoomOUT": "Runner/ZoomOut", "finalCamPos": "Runner/FinalCam",
         "gradeCam": "Runner/GradeCam", "zoomingTime": t["zoomingTime"], "target": "Runner",
         "camFollow": "Runner/Female"}])

    piece_euler = {"top": (6, 180, 0), "middle": (10, 180, 0), "bottom": (22, 145, 0)}
    library = obj("Sprites", components=[
        {"type": "SpriteLibrary", "sprites": sprites() + icon_sprites(ipaths, piece_euler)}])
    levels = [f"Level {key}" for key in level_files]
    generator = obj("LevelGenerator", components=[{
        "type": "LevelGenerator", "levelLengt": t["levelLengt"], "levels": levels,
        "panels": ["Canvas/Panels/Panel Top", "Canvas/Panels/Panel Middle", "Canvas/Panels/Panel Bottom"]}])
    return {
        "scene": "Main",
        "comment": "Written by tools/content/build_content.py.",
        "include": [f"../levels/{key}.json" for key in level_files],
        "objects": [
            obj("GameManager", components=[{"type": "GameManager"}]),
            obj("GlobalVariables", components=[{"type": "GlobalVariables"}]),
            obj("Analytics", components=[{"type": "Analytics"}]),
            library, generator, runner, camera, canvas(), mannequin,
        ],
    }


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    keys = []
    for i, level in enumerate(LEVELS):
        key, data = level_template(level, i)
        write(os.path.join(ASSETS, "levels", f"{key}.json"), data)
        keys.append(key)
    write(os.path.join(ASSETS, "scenes", "main.scene.json"), main_scene(keys))
    print(f"wrote {len(keys)} levels and the main scene under {os.path.relpath(ASSETS, ROOT)}/")


if __name__ == "__main__":
    main()
