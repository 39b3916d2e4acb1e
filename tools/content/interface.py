"""The canvas: HUD, choice panels, grade cards, ending bar, menu and result panels, sprites."""
import math

from characters import BONES, extrude_part, lathe_part, mirror_x
from eras import ERAS, SHAPES, rgb
from scene_json import col, obj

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


def button(method, target="Canvas", component="UIController", size=(420, 140), cue="click"):
    return {"type": "Button", "onClick": [{"target": target, "component": component, "method": method}],
            "cue": cue}


def anchored(o, horizontal="Center", vertical="Center"):
    """Keeps `o` at a screen edge when the screen shows more than the 9:16 canvas."""
    o.setdefault("components", []).append({"type": "Anchor", "horizontal": horizontal, "vertical": vertical})
    return o


def top(o):
    return anchored(o, vertical="Top")


def bottom(o):
    return anchored(o, vertical="Bottom")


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
    # Four crossed bars make eight teeth around a wheel with a hole in it.
    shapes("gear", *[(0, (0, 0), (0.22, 0.98), a, WHITE) for a in (0, 45, 90, 135)],
           (1, (0, 0), (0.74, 0.74), 0, WHITE), (1, (0, 0), (0.3, 0.3), 0, INK))
    shapes("finger", (3, (0, -0.1), (0.36, 0.6), 0, WHITE), (1, (0, 0.25), (0.36, 0.36), 0, WHITE))
    # A hand pointing up: index finger raised over a fist, outlined in ink so it reads on any icon.
    shapes("hand", (3, (0.02, 0.18), (0.3, 0.66), 0, INK), (3, (0.04, -0.22), (0.78, 0.56), 0, INK),
           (3, (0.02, 0.2), (0.2, 0.58), 0, WHITE), (3, (0.04, -0.22), (0.68, 0.46), 0, WHITE),
           (3, (0.18, -0.12), (0.2, 0.14), 0, rgb("#e7dcec")), (3, (-0.14, -0.12), (0.2, 0.14), 0, rgb("#e7dcec")))
    return defs


# The icons show each piece on a hidden mannequin with its arms and legs apart,
# so sleeves, skirts and shoes read at a glance whatever the runner is doing;
# each slot is seen from its own angle (shoes from the side and above).
ICON_POSE = {"ArmL": (0, 0, -38), "ArmR": (0, 0, 38), "LegL": (0, 0, -7), "LegR": (0, 0, 7)}
ICON_EULER = {"top": (6, 180, 0), "middle": (10, 180, 0), "bottom": (14, 125, 0)}
ICON_FILL = 0.9  # of the button's half-width, for the piece's farthest point from the frame's centre
# The buttons' shade: a cool grey light enough for dark pieces, dark enough that
# white ones (go-go boots, sneakers, bobby socks) stand out from it.
ICON_SHADE = rgb("#d9dfec")
# A top's hat, scarf or glasses sit on a faceless dress-form head and neck, so
# they read as worn rather than floating over the garment.
FORM = rgb("#aeb5c8")
FORM_HEAD = [(0.0, -0.155), (0.05, -0.15), (0.085, -0.125), (0.11, -0.08), (0.125, -0.03), (0.13, 0.02),
             (0.127, 0.07), (0.112, 0.11), (0.08, 0.145), (0.04, 0.162), (0.0, 0.167)]
FORM_NECK = [(0.0, 0.5), (0.052, 0.5), (0.047, 0.58), (0.046, 0.68), (0.0, 0.69)]
# ...and an open shoe on its feet, or the 1930s sandal's straps hang in the air.
FORM_FEET = {1930}
FORM_FOOT = [(-0.055, -0.05), (0.13, -0.05), (0.15, -0.035), (0.145, -0.015), (0.1, 0.0), (0.03, 0.02),
             (-0.02, 0.035), (-0.05, 0.025), (-0.062, -0.01)]


def icon_outfit(era):
    """The pieces as their icons show them: on a faceless dress form's head, neck and feet."""
    head = [lathe_part("Head", "icon form head", FORM, FORM_HEAD, depth=1.08, segments=16),
            lathe_part("Torso", "icon form neck", FORM, FORM_NECK, segments=12)]
    feet = []
    if era["year"] in FORM_FEET:
        foot = extrude_part("FootL", "icon form foot", FORM, FORM_FOOT, 0.085, axis="x")
        feet = [foot, mirror_x(foot)]
    return {"top": era["top"] + head, "middle": era["middle"], "bottom": era["bottom"] + feet}


def _rotation(euler):
    """The engine's fromEuler as a 3x3 matrix: y * x * z."""
    x, y, z = (math.radians(a) for a in euler)
    rx = ((1, 0, 0), (0, math.cos(x), -math.sin(x)), (0, math.sin(x), math.cos(x)))
    ry = ((math.cos(y), 0, math.sin(y)), (0, 1, 0), (-math.sin(y), 0, math.cos(y)))
    rz = ((math.cos(z), -math.sin(z), 0), (math.sin(z), math.cos(z), 0), (0, 0, 1))
    mul = lambda a, b: tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    return mul(mul(ry, rx), rz)


def _apply(m, v):
    return tuple(sum(m[i][k] * v[k] for k in range(3)) for i in range(3))


def _bone_frames(pose):
    """Each bone's world rotation and origin on the mannequin (its root at the origin)."""
    frames = {}
    for name, parent, pos in BONES:
        rot = _rotation(pose.get(name, (0, 0, 0)))
        if parent:
            prot, porg = frames[parent.split("/")[-1]]
            org = tuple(a + b for a, b in zip(porg, _apply(prot, pos)))
            rot = tuple(tuple(sum(prot[i][k] * rot[k][j] for k in range(3)) for j in range(3)) for i in range(3))
        else:
            org = tuple(pos)
        frames[name] = (rot, org)
    return frames


def _ring(r, y, n=16, waves=None):
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 + waves[1] * math.cos(waves[0] * a)) if waves else r
        out.append((rr * math.cos(a), y, rr * math.sin(a)))
    return out


def _surface(drawing):
    """Points on a part's surface in its unit cube: where the icon's edges really are."""
    if isinstance(drawing, dict) and "shape" in drawing:
        entry = SHAPES[drawing["shape"]]
        if "lathe" in entry:
            waves = entry.get("waves")
            return [p for r, y in entry["lathe"] for p in _ring(r, y, max(16, 2 * (waves or [0])[0]), waves)]
        out = []
        for u, v in entry["extrude"]:
            for d in (-0.5, 0.5):
                out.append((d, v, u) if entry.get("axis") == "x" else (u, v, d))
        return out
    kind = drawing["mesh"] if isinstance(drawing, dict) else drawing
    if kind == "Box":
        return [(x, y, z) for x in (-0.5, 0.5) for y in (-0.5, 0.5) for z in (-0.5, 0.5)]
    if kind == "Sphere":
        return [p for y in (-0.5, -0.35, 0, 0.35, 0.5) for p in _ring(math.sqrt(max(0.25 - y * y, 0)), y)]
    if kind == "Capsule":
        return [p for r, y in ((0, -0.5), (0.43, -0.4), (0.5, -0.25), (0.5, 0.25), (0.43, 0.4), (0, 0.5))
                for p in _ring(r, y)]
    if kind == "Cylinder":
        return _ring(0.5, -0.5) + _ring(0.5, 0.5)
    if kind == "Cone":
        return _ring(0.5, -0.5) + [(0, 0.5, 0)]
    return [(x, 0, z) for x in (-0.5, 0.5) for z in (-0.5, 0.5)]  # Plane


def icon_zoom(parts, euler, pose=ICON_POSE):
    """The zoom that makes a piece fill its button: the engine frames an icon by
    its parts' unit cubes, which stand well clear of round parts; this finds
    how far the piece itself reaches from that frame's centre."""
    frames = _bone_frames(pose)
    turn = _rotation(euler)
    loose, tight = [], []
    cube = [(x, y, z) for x in (-0.5, 0.5) for y in (-0.5, 0.5) for z in (-0.5, 0.5)]
    for bone, drawing, _, offset, size in parts:
        rot, org = frames[bone]
        place = lambda p: _apply(turn, tuple(o + d for o, d in zip(org, _apply(
            rot, tuple(off + s * c for off, s, c in zip(offset, size, p))))))
        loose += [place(p) for p in cube]
        tight += [place(p) for p in _surface(drawing)]
    lo = [min(p[i] for p in loose) for i in range(2)]
    hi = [max(p[i] for p in loose) for i in range(2)]
    centre = [(a + b) / 2 for a, b in zip(lo, hi)]
    extent = max((b - a) / 2 for a, b in zip(lo, hi))
    reach = max(abs(p[i] - centre[i]) for p in tight for i in range(2))
    # The engine draws the loose frame at 0.9 of the half-width.
    return round(ICON_FILL * extent / (0.9 * reach), 3)


def icon_sprites(paths):
    defs = []
    for era in ERAS:
        y = era["year"]
        for slot in ("top", "middle", "bottom"):
            defs.append({"name": f"icon {y} {slot}", "icon": paths[y][slot],
                         "iconEuler": list(ICON_EULER[slot]),
                         "iconZoom": icon_zoom(icon_outfit(era)[slot], ICON_EULER[slot])})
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
                obj("Shade", (0, 0, 0), components=[image((262, 262), ICON_SHADE, "rounded")]),
                obj("Icon", (0, 0, 0), components=[image((250, 250), WHITE)]),
                obj("Selected", (0, 0, 0), active=False, children=[
                    obj("Ring", (0, 0, 0), components=[image((304, 304), GOLD, "frame")]),
                    obj("Tick", (105, 105, 0), components=[image((70, 70), rgb("#3ccf6e"), "circle")],
                        children=[obj("Mark", components=[image((44, 44), WHITE, "check")])]),
                ]),
            ]))
    # Low on the screen, so a piece put on (shoes too) is seen above it at once.
    panel = obj(f"Panel {label}", (0, -650, 0), active=False, components=[
        {"type": "PanelsController", "clotheType": slot,
         "listButtons": [f"Canvas/Panels/Panel {label}/Button {i + 1}" for i in range(3)]}],
        children=[obj("Title", (0, 0, 0), components=[image((1040, 470), INK, "rounded", alpha=0.82)],
                      children=[obj("Label", (0, 190, 0), components=[
                          text(f"PICK A {label.upper()}", 54, GOLD, (900, 70))])])] + buttons)
    return panel


def canvas():
    # The HUD keeps the level, its era's decade and name in view, and the progress to the finish.
    hud = obj("InGame", active=False, children=[
        top(obj("Top Bar", (0, 860, 0), components=[image((1040, 150), INK, "rounded", alpha=0.75)])),
        top(obj("Level", (-380, 888, 0), components=[text("LEVEL 1", 40, WHITE, (260, 56))])),
        top(obj("Level Name", (10, 888, 0), components=[text("", 38, WHITE, (520, 56))])),
        top(obj("Decade", (400, 884, 0), components=[text("", 60, GOLD, (220, 76))])),
        top(obj("Progress", (-183.5, 820, 0), children=[
            obj("Track", (183.5, 0, 0), components=[image((380, 26), rgb("#ffffff"), "rounded", alpha=0.35)]),
            obj("Fill", (183.5, 0, 0), components=[image((367, 20), PINK, None, fill=1, fill_amount=0)]),
            obj("Marker", (0, 0, 0), components=[image((48, 48), GOLD, "circle")],
                children=[obj("Dot", components=[image((22, 22), INK, "circle")])]),
        ])),
        top(obj("Flag", (215, 820, 0), components=[image((40, 40), WHITE, "star")])),
        bottom(obj("Timer", (0, -385, 0), active=False, components=[image((760, 44), INK, "rounded", alpha=0.8)],
                   children=[obj("Fill", (0, 0, 0), components=[image((740, 28), GOLD, None, fill=1)])])),
    ])
    # The era's opening moment: the level, then "1950s · Rock 'n' Roll Diner", across the street.
    intro = obj("Intro", active=False, children=[
        obj("Band", (0, 300, 0), components=[image((4000, 330), INK, None, alpha=0.84)]),
        obj("Level", (0, 400, 0), components=[text("LEVEL 1", 56, GOLD, (900, 70))]),
        obj("Title", (0, 290, 0), components=[text("", 68, WHITE, (1060, 90))]),
        obj("Rule", (0, 205, 0), components=[image((620, 10), PINK, "rounded")]),
    ])
    menu = obj("Menu", children=[
        obj("Shade", components=[image((6000, 6000), INK, None, alpha=0.18)]),
        top(obj("Card", (0, 430, 0), components=[image((960, 480), INK, "rounded", alpha=0.72)])),
        top(obj("Title", (0, 560, 0), components=[text("ERA RUNWAY", 120, WHITE, (1000, 150))])),
        top(obj("Subtitle", (0, 450, 0), components=[text("Dress for the era!", 58, GOLD, (1000, 80))])),
        top(obj("Level", (0, 330, 0), components=[text("LEVEL 1", 64, WHITE, (600, 80))])),
        top(obj("Level Name", (0, 250, 0), components=[text("", 52, GOLD, (1000, 70))])),
        bottom(obj("Tap Pill", (0, -560, 0), components=[image((720, 140), PINK, "rounded", alpha=0.92)])),
        bottom(obj("Tap", (0, -560, 0), components=[text("TAP TO START", 76, WHITE, (1000, 100))])),
        bottom(obj("Finger", (90, -730, 0), rotation=(0, 0, 20), components=[image((120, 150), WHITE, "finger")])),
        # Top right, clear of the tap that starts the run; a press on it never starts it.
        anchored(obj("Gear", (430, 850, 0), components=[image((130, 130), WHITE, "gear", raycast=True),
                                                        button("Open", component="SettingsPanel")]),
                 "Right", "Top"),
    ])
    def switch_row(name, y):
        return obj(name, (0, y, 0), children=[
            obj("Label", (-150, 0, 0), components=[text(name.upper(), 62, INK, (440, 80))]),
            obj("Switch", (240, 0, 0), components=[image((200, 104), GREEN, "rounded", raycast=True),
                                                   button(f"Toggle{name}", component="SettingsPanel")],
                children=[obj("Knob", (40, 0, 0), components=[image((84, 84), WHITE, "circle")])])])
    # Over everything, and the shade takes every press: nothing falls through to the game.
    settings = obj("Settings", active=False, children=[
        obj("Shade", components=[image((6000, 6000), INK, None, alpha=0.55, raycast=True)]),
        obj("Card", (0, 80, 0), components=[image((860, 820), WHITE, "rounded", alpha=0.97, raycast=True)]),
        obj("Title", (0, 400, 0), components=[text("SETTINGS", 88, PINK, (800, 110))]),
        switch_row("Sound", 220), switch_row("Music", 60), switch_row("Vibration", -100),
        obj("Done", (0, -250, 0), components=[image((420, 130), PINK, "rounded", raycast=True),
                                              button("Close", component="SettingsPanel")],
            children=[obj("Label", components=[text("DONE", 66, WHITE, (360, 90))])]),
    ])
    settings_ui = {
        "type": "SettingsPanel", "panel": "Canvas/Settings",
        "soundSwitch": "Canvas/Settings/Sound/Switch", "musicSwitch": "Canvas/Settings/Music/Switch",
        "vibrationSwitch": "Canvas/Settings/Vibration/Switch",
        "onColour": col(GREEN), "offColour": col(rgb("#b9b0c4")),
    }
    hearts = lambda: [obj(f"Heart {i + 1}", ((i - 1) * 170, 0, 0), children=[
        obj("Empty", components=[image((140, 140), rgb("#e7dcec"), "heart")]),
        obj("Full", components=[image((140, 140), PINK, "heart", fill=1, fill_amount=0)])])
        for i in range(3)]
    win = obj("Win", active=False, children=[
        obj("Shade", components=[image((6000, 6000), INK, None, alpha=0.12)]),
        top(obj("Card", (0, 590, 0), components=[image((940, 560), WHITE, "rounded", alpha=0.95)])),
        top(obj("Title", (0, 790, 0), components=[text("STYLE ICON!", 96, PINK, (900, 120))])),
        top(obj("Percentage", (0, 640, 0), components=[text("", 120, INK, (600, 140))])),
        top(obj("Hearts", (0, 450, 0), children=hearts())),
        bottom(obj("Next", (0, -600, 0), components=[image((480, 150), PINK, "rounded", raycast=True),
                                               button("NextLevel", cue="next"), {"type": "WiggleButtons"}],
            children=[obj("Label", components=[text("NEXT", 70, WHITE, (400, 90))])])),
        bottom(obj("Keep Walking", (0, -780, 0), components=[image((600, 110), GOLD, "rounded", raycast=True),
                                                      button("NextLevelUpdateUI", cue="next"), {"type": "WiggleButtons"}],
            children=[obj("Label", components=[text("KEEP WALKING", 50, INK, (560, 70))])])),
    ])
    lose = obj("Restart", active=False, children=[
        obj("Shade", components=[image((6000, 6000), INK, None, alpha=0.4)]),
        top(obj("Card", (0, 590, 0), components=[image((940, 560), WHITE, "rounded", alpha=0.95)])),
        top(obj("Title", (0, 790, 0), components=[text("FASHION FAIL", 96, BLUE, (900, 120))])),
        top(obj("Percentage", (0, 640, 0), components=[text("", 120, INK, (600, 140))])),
        top(obj("Hearts", (0, 450, 0), children=hearts())),
        top(obj("Face", (0, 230, 0), components=[image((170, 170), WHITE, "emoji sad")])),
        bottom(obj("Retry", (0, -640, 0), components=[image((520, 160), BLUE, "rounded", raycast=True),
                                                button("RestartLevel", cue="retry"), {"type": "WiggleButtons"}],
            children=[obj("Label", components=[text("TRY AGAIN", 64, WHITE, (440, 90))])])),
    ])
    # Each card says its slot, its grade out of five and as many lit stars; the cards
    # stand apart and clear of the screen's right edge, even at the top of their swing.
    cards = []
    for i, label in enumerate(("TOP", "MIDDLE", "BOTTOM")):
        stars = [obj(f"Star {k + 1}", ((k - 2) * 62, 0, 0), components=[image((54, 54), GOLD, "star")])
                 for k in range(5)]
        cards.append(obj(f"Card {label}", (800, 660 - i * 250, 0), active=False,
                         components=[image((400, 200), WHITE, "rounded")], children=[
                             obj("Grade", (110, 34, 0), components=[text("0", 72, PINK, (170, 90))]),
                             obj("Slot", (-80, 34, 0), components=[text(label, 46, INK, (230, 64))]),
                             obj("Stars", (0, -48, 0), children=stars),
                         ]))
    # The cards slide in to local x 400; the parent moves them inside the canvas.
    grades = anchored(obj("Grades", (-130, 0, 0), children=cards), "Right", "Top")
    ending = bottom(obj("Ending Bar", (0, -690, 0), active=False,
                 components=[image((920, 210), INK, "rounded", alpha=0.88)],
                 children=[obj("Fill", (0, -34, 0), components=[image((840, 60), GREEN, None, fill=1, fill_amount=0)]),
                           obj("Label", (0, 52, 0), components=[text("STYLE SCORE", 56, GOLD, (600, 70))])]))
    panels = bottom(obj("Panels", children=[choice_panel("top", "Top"), choice_panel("midlle", "Middle"),
                                            choice_panel("bottom", "Bottom")]))
    # Points at the right piece until the first right choice; takes no presses.
    hand = obj("Teach Hand", (0, -760, 0), rotation=(0, 0, 18), active=False,
               components=[image((150, 200), WHITE, "hand")])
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
        "levelText": ["Canvas/InGame/Level", "Canvas/Menu/Level", "Canvas/Intro/Level"],
        "introPanel": "Canvas/Intro", "introText": ["Canvas/Intro/Title"], "introSeconds": 1.6,
        "decadeText": ["Canvas/InGame/Decade"],
        "teachHand": "Canvas/Teach Hand", "teachHandOffset": [70, -150],
        "gradeOutOf": 5, "gradeSwing": 0.35,
        "gradeStars": [f"Canvas/Grades/Card {l}/Stars" for l in ("TOP", "MIDDLE", "BOTTOM")],
        "celebration": "Camera Rig/Celebration",
    }
    return obj("Canvas", components=[{"type": "Canvas"}, ui, settings_ui],
               children=[hud, panels, hand, grades, ending, intro, menu, win, lose, settings])
