"""The main scene: managers, the couple, the camera rig, the interface and the level list."""
from animation import animator
from characters import HAIR, MALE_HAIR, MALE_SKIN, SKIN, character_entries, model
from eras import ERAS, male_outfit, rgb, shape_library
from interface import ICON_POSE, canvas, icon_outfit, icon_sprites, sprites
from levels import TUNING
from scene_json import box_collider, col, obj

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
    # The icons show each piece on a hidden mannequin (interface.py says how it stands).
    mannequin, ipaths = model("Icon Mannequin", "Icon Mannequin", False, SKIN, HAIR, False,
                              [(e["year"], icon_outfit(e)) for e in ERAS], pose=ICON_POSE)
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
        # The choice is seen from her front, three quarters, from far and high enough that
        # her whole figure, shoes included, stands above the open panel.
        obj("ZoomIn", (0.1, 1.5, 4.3), (20, 195, 0)),
        obj("ZoomOut", (0.0, 2.9, -6.4), (14, 0, 0)),
        obj("FinalCam", (0.0, 3.6, -8.0), (17, 0, 0)),
        # The grades: the couple, both of them whole, in the screen's left part, clear of the cards.
        obj("GradeCam", (-1.5, 1.6, 7.4), (8, 178, 0)),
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
         "camFollow": "Runner/Female",
         "glideLooks": True, "glideLook": [-0.5, 0.4, 0.0], "glideLift": 2.0}],
        # A win's burst of the era's colours, thrown up in front of the lens; each
        # burst has its own seed, so it takes nothing from the game's random draws.
        children=[obj("Celebration", (0, -1.6, 4.5), children=[
            obj(f"Burst {i + 1}", ((i - 1) * 1.1, 0, 0), active=False, components=[{
                "type": "ParticleSystem", "burst": 50, "rate": 30, "duration": 1.4, "lifetime": 2.4,
                "speed": 5.0, "spread": 0.8, "size": 0.08, "gravity": -3.5, "maxParticles": 120,
                "sprite": "rounded", "seed": 11 + i}])
            for i in range(3)])])

    library = obj("Sprites", components=[
        {"type": "SpriteLibrary", "sprites": sprites() + icon_sprites(ipaths)},
        {"type": "ShapeLibrary", "shapes": shape_library()}])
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
