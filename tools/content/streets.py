"""A level's template: its street, props, checkpoints, finish and the gate ahead."""
from eras import ERAS, rgb
from levels import TUNING
from scene_json import box_collider, col, mesh, obj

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
        # In front of the arch (its beam spans z -0.25..0.25), facing the runner's way.
        obj("Sign", (0, 3.62, -0.32), components=[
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
        # The loop of audio/music that plays while this level is current.
        "music": key,
        # The era's colours: a win bursts in them.
        "palette": [col(era[k]) for k in ("accent", "stripe")],
    }
    template = obj(root, (0, 0, 0), components=[info], children=children)
    return key, {"comment": f"Level template: {name} ({era['year']}).",
                 "templates": [template, gate_template(era, key if False else name)
                               | {"name": f"Gate {key}"}]}
