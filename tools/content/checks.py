"""What must hold before the content scripts write anything.

A problem here would only show in play (a level nobody can win, an object the
engine cannot find by its path), so it stops the build with a message instead.
"""

from eras import ERAS

SLOTS = ("top", "middle", "bottom")


def _era_years():
    return {e["year"]: e for e in ERAS}


def _sibling_names(objects, where, problems):
    seen = set()
    for o in objects:
        name = o["name"]
        if name in seen:
            problems.append(f"{where}: two objects named {name!r}; paths must be unique")
        seen.add(name)
        _sibling_names(o.get("children", []), f"{where}/{name}", problems)


def check_content(templates, scene, buttons=3):
    """Returns a list of readable problems; empty when the content is sound."""
    problems = []
    years = _era_years()
    offered = {}  # a plain level's panels show its first wrong years: each level its own
    for key, data in templates:
        for o in data["templates"]:
            for c in o.get("components", []):
                if c.get("type") != "LevelInfo":
                    continue
                year = c["levelClothe"]["_year"]
                where = f"levels/{key}.json: {o['name']}"
                era = years.get(year)
                if era is None:
                    problems.append(f"{where}: year {year} has no era, so no panel offers the right piece")
                    continue
                missing = [s for s in SLOTS if not era.get(s)]
                if missing:
                    problems.append(f"{where}: era {year} has no piece for {', '.join(missing)}")
                wrong = c.get("falseYears", [])
                if year in wrong:
                    problems.append(f"{where}: the level's own year {year} is among its wrong years")
                unknown = sorted({y for y in wrong if y not in years})
                if unknown:
                    problems.append(f"{where}: wrong years without an era: {unknown}")
                if len(set(wrong)) < 2:
                    problems.append(f"{where}: a panel needs two different wrong years, got {wrong}")
                if not c.get("isCustom"):
                    shown = frozenset(wrong[:buttons])
                    if shown in offered:
                        problems.append(f"{where}: offers the same wrong years {sorted(shown)} as "
                                        f"{offered[shown]}; give each level its own")
                    offered.setdefault(shown, where)
        _sibling_names(data["templates"], f"levels/{key}.json", problems)
    _sibling_names(scene["objects"], "scenes/main.scene.json", problems)
    return problems
