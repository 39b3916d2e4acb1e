"""The level list and the tuned values of the run.

A level is one era's street: its year is the right answer at every checkpoint,
its wrong years are what the panels offer beside it (see LEVELS). The order here is the
order of play. A custom level draws its wrong years from its list at random
and lists custom entries; it needs at least six wrong years (two per panel).
"""

# Seconds are game seconds (scaled time); see docs/content.md for what each does.
TUNING = {
    "levelLengt": 30.0,        # a level's street is 2 x levelLengt long
    "speed": 3.4,              # walking speed, units per second
    "slowMotionSpeed": 0.4,    # time scale while a choice is open
    "UIStopTime": 1.8,         # a choice lasts 1.8 game s = 4.5 real s at 0.4
    "zoomingTime": 0.5,        # camera glides between stages
    "NumberNeedsToWin": 2,     # two right slots out of three win
    "ragDollForce": 4.0,       # kick impulse per unit of distance
    "checkpoints": [10.0, 26.0, 42.0],
    "finish": 56.0,
    "gate": 64.0,              # past the grade camera, whose glide would pass through the arch
}

# The first three wrong years fill a panel's three buttons, and the right year
# takes one of them at random, so a level shows its own three distractors. They
# change from level to level, and most levels hold one near in time and look
# (1970s against 1980s) beside one far off; the first level keeps them far apart.
# Levels are only ever appended: a stored level index keeps meaning the same level.
LEVELS = [
    {"era": "1950s", "wrong": [1920, 1980, 2020]},
    {"era": "1920s", "wrong": [1930, 1990, 2000]},
    {"era": "1980s", "wrong": [1970, 1950, 2020]},
    {"era": "1970s", "wrong": [1960, 1980, 1940]},
    {"era": "1990s", "wrong": [2000, 2020, 1940]},
    {"era": "2000s", "wrong": [1990, 2010, 1930]},
    {"era": "2010s", "wrong": [2020, 1960, 1920]},
    {"era": "1970s", "key": "custom-disco", "name": "Disco Remix", "custom": True,
     "wrong": [1960, 1980, 1990, 2000, 1940, 2020],
     "customized": [["top", 1970], ["midlle", 1970], ["bottom", 1970]]},
    {"era": "1930s", "wrong": [1920, 1960, 2010]},
    {"era": "1940s", "wrong": [1950, 1930, 1980]},
    {"era": "1960s", "wrong": [1970, 1950, 2000]},
    {"era": "2020s", "wrong": [2010, 1990, 1950]},
]
