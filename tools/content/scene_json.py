"""Small builders of the scene format's JSON: objects, meshes, colliders, colours."""
import json
import os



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
    """prim: a primitive's name, or a dict of drawing fields ({"shape": ..., "pattern": ...})."""
    m = {"type": "SkinnedMeshRenderer" if skinned else "MeshRenderer"}
    if isinstance(prim, dict):
        m.update(prim)
    else:
        m["mesh"] = prim
    m["color"] = col(colour, alpha)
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


def dumps(data, depth=0):
    """Indented JSON, one key or object a line, with a list of plain values (a
    colour, a position, a profile point) kept on one line: as readable, and a
    third of the bytes the browser downloads."""
    pad, inner = " " * depth, " " * (depth + 1)
    if isinstance(data, dict):
        if not data:
            return "{}"
        items = [f"{inner}{json.dumps(k)}: {dumps(v, depth + 1)}" for k, v in data.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(data, list):
        if not data:
            return "[]"
        if all(not isinstance(v, (dict, list)) for v in data) or \
                all(isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v) for v in data):
            return json.dumps(data)
        return "[\n" + ",\n".join(inner + dumps(v, depth + 1) for v in data) + "\n" + pad + "]"
    return json.dumps(data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = dumps(data)
    assert json.loads(text) == data
    with open(path, "w") as f:
        f.write(text + "\n")
