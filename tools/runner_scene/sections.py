"""The runner's water and sky sections, added to the land scene that make_runner_scene.py lays out.

The water section ("WaterOverall") and the sky section ("RadishOverall") sit beside the land
below "SceneOverall", whose state machine plays the section changes; both start hidden and the
doors of the land show them. Everything of the water section is on the "Sea" layer, which meets
nothing of the land, so the swimming rabbit and the land rabbit never touch each other's world.
Positions are canvas pixels, as in the land.
"""

PLAY = "Canvas/Game/Play"
SCENE = PLAY + "/SceneOverall"
LAND = SCENE + "/LandOverall"
WATER = SCENE + "/WaterOverall"
SKY = SCENE + "/RadishOverall"
SEA = 10

COLOURS = {
    "sea": (30, 90, 160, 255), "sand": (220, 200, 140, 255), "mountain": (40, 70, 110, 255),
    "fish": (250, 140, 40, 255), "alga": (40, 160, 80, 255), "octopus": (170, 60, 160, 255),
    "shark": (110, 120, 130, 255), "tortoise": (60, 140, 60, 255), "surface": (150, 200, 250, 160),
    "sky": (150, 190, 250, 255), "skyroad": (250, 230, 160, 255), "star": (250, 250, 150, 255),
    "cloud": (250, 250, 250, 220),
}

TAGS = ["Fish", "Alga", "Octopus", "Tortoise", "Shark"]

# The fish groups: (kind, x, y) along a group's 3000 pixels. Group 0 opens the section.
FISH_GROUPS = [
    [("radish", 900, 0), ("fish", 1800, 80)],
    [("fish", 600, 100), ("radish", 1200, 0), ("fish", 1800, -150), ("alga", 2400, -215)],
    [("radish", 400, -200), ("octopus", 1000, -100), ("fish", 2000, 150)],
    [("fish", 500, -50), ("fish", 1500, 50), ("radish", 2000, 100), ("fish", 2500, -200)],
    [("alga", 800, -215), ("radish", 1500, -100), ("octopus", 2200, 50)],
]

# The sky's radish groups: rows of (x, count) at the rabbit's height.
RADISH_GROUPS = [
    [(600, 5)],
    [(300, 5), (1500, 6)],
    [(800, 4), (2000, 4)],
    [(200, 6), (1200, 3), (2200, 5)],
    [(1000, 8)],
]


def on_layer(o, layer):
    o["layer"] = layer
    for c in o.get("children", []):
        on_layer(c, layer)
    return o


def water(g):
    obj, comp, ref, box, sprite = g.obj, g.comp, g.ref, g.box, g.sprite

    def tiles(prefix, y, art, height):
        return [obj(f"{prefix}{i}", (2110 * i, y), components=[sprite(art, (2110, height), -4)]) for i in range(2)]

    def thing(kind, n, x, y, group):
        base = f"{WATER}/AnimalPanel/MoveAnimal/FishMove/{group}"
        if kind == "fish":
            return "Fish", obj(f"fish{n}", (x, y), tag="Fish", components=[
                sprite("fish", (60, 40), 3), box(60, 40, True),
                comp("AnimStateMachine", controller={"asset": "Runner/creatures.controller"})])
        if kind == "radish":
            return "Radish", obj(f"radish{n}", (x, y), tag="Radish", components=[
                sprite("radish", (40, 40), 3), box(40, 40, True), comp("Radish")])
        if kind == "alga":
            # An alga stands right below its group: the scroller is five levels up.
            return None, obj(f"alga{n}", (x, y), tag="Alga", components=[
                sprite("alga", (60, 80), 2), box(50, 70, True), comp("AlgaScript"),
                comp("AnimStateMachine", controller={"asset": "Runner/creatures.controller"})])
        assert kind == "octopus", (kind, base)
        return None, obj(f"octopus{n}", (x, y), tag="Octopus", components=[
            sprite("octopus", (70, 70), 2), box(60, 60, True), comp("OctopusScript"),
            comp("AnimStateMachine", controller={"asset": "Runner/creatures.controller"})])

    groups = []
    for gi, content in enumerate(FISH_GROUPS):
        name = f"Group{gi}"
        holders = {"Fish": [], "Radish": []}
        loose = []
        for n, (kind, x, y) in enumerate(content):
            holder, o = thing(kind, n, x, y, name)
            (holders[holder] if holder else loose).append(o)
        groups.append(obj(name, active=(gi == 0), components=[comp("FishRecover")],
                          children=[obj("Fish", children=holders["Fish"]), obj("Radish", children=holders["Radish"])] + loose))

    rabbit = f"{WATER}/ShakeCamera/waterrabbit"
    section = obj("WaterOverall", active=False, components=[comp(
        "OverWaterMove",
        SandSub=[ref(f"{WATER}/SandPanel/SandMove/Sand{i}", "Transform") for i in range(2)],
        MounSub=[ref(f"{WATER}/MountainPanel/MountainMove/Mountain{i}", "Transform") for i in range(2)],
        FishSub=[ref(f"{WATER}/AnimalPanel/MoveAnimal/FishMove/Group{i}") for i in range(len(FISH_GROUPS))])], children=[
        obj("Sea", components=[sprite("sea", (1280, 720), -6)]),
        obj("MountainPanel", children=[obj("MountainMove", children=tiles("Mountain", -190, "mountain", 220))]),
        obj("SandPanel", children=[obj("SandMove", children=tiles("Sand", -320, "sand", 80))]),
        obj("AnimalPanel", children=[
            obj("MoveAnimal", children=[
                obj("FishMove", children=groups),
                obj("Shark", (-700, 0), tag="Shark", components=[
                    sprite("shark", (200, 90), 4),
                    comp("RigidBody2D", mass=1, gravityScale=0, freezeRotation=True), box(200, 240, True),
                    comp("AnimStateMachine", controller={"asset": "Runner/shark.controller"}),
                    comp("SharkScript", mgLandRabbit=ref(PLAY + "/RabbitRoot", "RabbitCharacter"),
                         mgLandOverall=ref(LAND), mgWaterOverall=ref(WATER))]),
            ]),
            obj("TortoiseMove", (1300, -120), children=[obj("tors", children=[
                obj("tortoise", tag="Tortoise", components=[
                    sprite("tortoise", (140, 70), 3), box(120, 60, True),
                    comp("AnimStateMachine", controller={"asset": "Runner/creatures.controller"}),
                    comp("TortoiseScript", mgRabbit=ref(rabbit + "/wRabbit"))], children=[
                    obj("g_Rabbit", (0, 45), components=[
                        sprite("rabbit", (60, 60), 5),
                        comp("AnimStateMachine", controller={"asset": "Runner/creatures.controller"})])])])]),
        ]),
        obj("ShakeCamera", children=[obj("waterrabbit", (-100, -45), components=[
            comp("RigidBody2D", mass=1, gravityScale=0, freezeRotation=True), box(80, 80, True),
            comp("WaterRabbitCharacter")], children=[
            obj("wRabbit", components=[sprite("rabbit", (80, 80), 5),
                                       comp("AnimStateMachine", controller={"asset": "Runner/creatures.controller"})]),
            obj("Tummy", (0, -20), components=[box(40, 20, True), comp("TummyCollder")]),
        ])]),
        # The way out: the "WaterToLand" clip lowers the section past the bitten rabbit. It lies
        # above the highest a stroke carries the rabbit, so a swimming rabbit never touches it.
        obj("Surface", (0, 460), tag="Water", components=[sprite("surface", (1280, 30), 6), box(4000, 40, True)]),
    ])
    return on_layer(section, SEA)


def sky(g):
    obj, comp, ref, box, sprite = g.obj, g.comp, g.ref, g.box, g.sprite
    road = [obj(f"R{i}", (4300 * i, 0), children=[
        obj("ground", (0, -300), layer=g.NGUI, components=[sprite("skyroad", (4300, 100), 0), box(4300, 100)])]) for i in range(2)]
    stars = [obj(f"S{i}", (2350 * i, 180), components=[sprite("star", (2350, 40), -3)]) for i in range(2)]
    clouds = [obj(f"C{i}", (5000 * i, 280), components=[sprite("cloud", (5000, 80), -2)]) for i in range(2)]
    groups = []
    for gi, rows in enumerate(RADISH_GROUPS):
        radishes = []
        for x, count in rows:
            for i in range(count):
                radishes.append(obj(f"radish{len(radishes)}", (x + 70 * i, -180), tag="Radish", components=[
                    sprite("radish", (40, 40), 3), box(40, 40, True), comp("Radish")]))
        groups.append(obj(f"Group{gi}", active=(gi == 0), components=[comp("SkyRabbit")],
                          children=[obj("Radish", children=radishes)]))
    return obj("RadishOverall", active=False, components=[
        comp("SkyToLand", landObj=ref(LAND)),
        comp("OverRadishMove",
             SubRadish=[ref(f"{SKY}/Panel/RadishRoad/R{i}", "Transform") for i in range(2)],
             SubStar=[ref(f"{SKY}/rainbowPanel/StarRoad/S{i}", "Transform") for i in range(2)],
             SubCloud=[ref(f"{SKY}/Panel/CloudRoad/C{i}", "Transform") for i in range(2)],
             SubEatRadish=[ref(f"{SKY}/RadishPanel/RadishMove/Group{i}", "Transform") for i in range(len(RADISH_GROUPS))]),
    ], children=[
        obj("Sky", components=[sprite("sky", (1280, 720), -6)]),
        obj("rainbowPanel", children=[obj("StarRoad", children=stars)]),
        obj("Panel", children=[obj("RadishRoad", children=road), obj("CloudRoad", children=clouds)]),
        obj("RadishPanel", children=[obj("RadishMove", children=groups)]),
    ])


def find(o, path):
    for name in path.split("/"):
        o = next(c for c in o.get("children", []) if c["name"] == name)
    return o


def component(o, type_):
    return next(c for c in o["components"] if c["type"] == type_)


def add(scene, g):
    """Adds both sections, the doors' hand-overs and the run's links to them to `scene`."""
    canvas = scene["objects"][0]
    overall = find(canvas, "Game/Play/SceneOverall")
    overall.setdefault("components", []).append(
        g.comp("AnimStateMachine", controller={"asset": "Runner/sections.controller"}))
    overall["children"] += [water(g), sky(g)]

    runway = find(overall, "LandOverall/RunwayPanel/Runway")
    water_door = next(c for c in runway["children"] if c["name"] == "WaterDoor")
    time_door = next(c for c in runway["children"] if c["name"] == "TimeDoor")
    # Each door stands across the runway as a solid post that the running rabbit meets.
    for door in (water_door, time_door):
        collider = component(door, "BoxCollider2D")
        collider["fields"].update(size=[40, 240], offset=[0, 0])
    water_door["components"].append(g.comp(
        "ControlCollideW", anim=g.ref(SCENE, "AnimStateMachine"), landObj=g.ref(LAND), waterObj=g.ref(WATER),
        rabObj=g.ref(PLAY + "/RabbitRoot"), waterRabbit=g.ref(WATER + "/ShakeCamera/waterrabbit", "Transform"),
        partobj=g.ref(WATER + "/ShakeCamera")))
    time_door["components"].append(g.comp(
        "ControlTimeDoor", LandObj=g.ref(LAND), RadishObj=g.ref(SKY),
        colObj=g.ref(f"{LAND}/RunwayPanel/Runway/TimeDoor", "BoxCollider2D")))

    game = component(find(canvas, "Game"), "GamePlayControl")
    game["fields"].update(mWaterOver=g.ref(WATER, "OverWaterMove"),
                          mwRabbit=g.ref(WATER + "/ShakeCamera/waterrabbit", "WaterRabbitCharacter"),
                          mRadishOver=g.ref(SKY, "OverRadishMove"))
    distance = component(find(canvas, "HUD/Panel/DistanceLabel"), "RoleDistance")
    distance["fields"].update(mtWater=g.ref(WATER + "/SandPanel/SandMove", "Transform"),
                              mtRadish=g.ref(SKY + "/RadishPanel/RadishMove", "Transform"))


def trigger(name):
    return {"name": name, "type": "Trigger"}


def go(from_, to, parameter=None):
    t = {"from": from_, "to": to, "duration": 0}
    if parameter:
        t["conditions"] = [{"parameter": parameter, "mode": "If"}]
    else:
        t.update(hasExitTime=True, exitTime=1)
    return t


def assets():
    """The state machines and clips of the sections, by file name."""
    sections = {
        "parameters": [trigger(n) for n in ["LandToWater", "WaterToLand", "LandToSky", "SkyToLand"]],
        "layers": [{"name": "Base Layer", "defaultState": "Land", "states": [
            {"name": "Land"}, {"name": "Water", "clip": {"asset": "Runner/water_in.anim"}},
            {"name": "WaterOut", "clip": {"asset": "Runner/water_out.anim"}}, {"name": "Sky"}],
            "transitions": [go("Land", "Water", "LandToWater"), go("Water", "WaterOut", "WaterToLand"),
                            go("WaterOut", "Land"), go("Land", "Sky", "LandToSky"), go("Sky", "Land", "SkyToLand")]}],
    }
    shark = {
        "parameters": [trigger("BiteRabbit")],
        "layers": [{"name": "Base Layer", "defaultState": "Swim", "states": [
            {"name": "Swim"}, {"name": "Bite", "clip": {"asset": "Runner/shark_bite.anim"}}],
            "transitions": [go("Swim", "Bite", "BiteRabbit"), go("Bite", "Swim")]}],
    }
    creatures = {
        "parameters": [trigger(n) for n in ["Fish", "HitDizzy", "SwimFish", "Bite", "Ink", "InkSwim", "Catch",
                                            "Rush", "Swim", "gAnim", "fAnim"]] +
                      [{"name": n, "type": "Bool"} for n in ["FeetMove", "FeetSwim", "Inkjet"]],
        "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [{"name": "Idle"}]}],
    }
    water_in = {"length": 0.1, "loop": False,
                "curves": [{"path": "WaterOverall", "property": "localPosition.y", "keys": [[0, 0], [0.1, 0]]}]}
    water_out = {"length": 0.8, "loop": False,
                 "curves": [{"path": "WaterOverall", "property": "localPosition.y", "keys": [[0, 0], [0.8, -900]]}]}
    # The window opens at the biting frame and closes at the end of the bite.
    shark_bite = {"length": 0.6, "loop": False,
                  "events": [{"time": 0.25, "function": "startbite"}, {"time": 0.55, "function": "closeBite"}]}
    return {"sections.controller": sections, "shark.controller": shark, "creatures.controller": creatures,
            "water_in.anim": water_in, "water_out.anim": water_out, "shark_bite.anim": shark_bite}


def settings(s):
    s["tags"] += [t for t in TAGS if t not in s["tags"]]
    s["layers"][str(SEA)] = "Sea"
    s["ignoreCollisions"] = [["Sea", other] for other in ["Default", "NGUI", "Rotate"]]
