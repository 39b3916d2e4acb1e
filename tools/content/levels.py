"""The level list and the tuned values of the run.

A level is one era's street: its year is the right answer at every checkpoint,
its wrong years are what the panels offer beside it. The order here is the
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
    "gate": 58.5,
}

LEVELS = [
    {"era": "1950s", "wrong": [1920, 1980, 2000, 1970]},
    {"era": "1920s", "wrong": [1990, 1950, 2010, 1980]},
    {"era": "1980s", "wrong": [1950, 2010, 1920, 1990]},
    {"era": "1970s", "wrong": [2000, 1920, 1990, 1950]},
    {"era": "1990s", "wrong": [1970, 2000, 1950, 2010]},
    {"era": "2000s", "wrong": [2010, 1980, 1920, 1970]},
    {"era": "2010s", "wrong": [1980, 1970, 2000, 1920]},
    {"era": "1970s", "key": "custom-disco", "name": "Disco Remix", "custom": True,
     "wrong": [1920, 1950, 1980, 1990, 2000, 2010],
     "customized": [["top", 1970], ["midlle", 1970], ["bottom", 1970]]},
]
