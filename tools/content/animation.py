"""Animation clips and animators of the couple: idle, walk, turn, dance, sad, kick."""
import math

from characters import bone_path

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
                          # He steps in as he kicks, so the foot lands on her and not in front of her.
                          {"path": p, "property": "position",
                           "keys": keys((0, (0, 0, 0)), (0.3, (0, 0, 0.12)), (0.5, (0, 0, 0.3)),
                                        (1.1, (0, 0, 0.3)))},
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
