#!/usr/bin/env python3
"""Writes the runner's scene, its state machines, project settings and placeholder art.

    tools/runner_scene/make_runner_scene.py [--out content/Runner]

The pieces come from land.txt beside this script; everything else (layers, HUD, rabbit, camera)
is laid out here. All positions are canvas pixels: the canvas scales 720 pixels to 2 units.
"""
import argparse
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sections  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PIECE_WIDTH = 1900
GROUND_TOP = -250
NGUI, ROTATE = 8, 9
ART = "Runner/Art/"


def obj(name, pos=(0, 0), children=(), components=(), tag=None, layer=None, active=True, scale=None):
    o = {"name": name, "transform": {"position": [pos[0], pos[1], pos[2] if len(pos) > 2 else 0]}}
    if scale:
        o["transform"]["scale"] = list(scale)
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def ref(path, component=None):
    r = {"object": path}
    if component:
        r["component"] = component
    return r


def box(w, h, trigger=False, offset=None):
    f = {"size": [w, h], "isTrigger": trigger}
    if offset:
        f["offset"] = list(offset)
    return comp("BoxCollider2D", **f)


ART_USED = set()


def sprite(name, size, order=0):
    """A placeholder picture of `size` canvas pixels, drawn through its sprite file (one texture
    pixel per canvas pixel)."""
    w, h = int(round(size[0])), int(round(size[1]))
    ART_USED.add((name, w, h))
    return comp("SpriteRenderer", sprite={"asset": f"{ART}{name}_{w}x{h}.sprite"}, sortingOrder=order)


# --- placeholder art -------------------------------------------------------------------------

def png(width, height, rgba):
    raw = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


ART_COLOURS = {
    "rabbit": (250, 250, 250, 255), "ground": (120, 84, 48, 255), "radish": (240, 120, 40, 255),
    "stone": (130, 130, 140, 255), "tree": (60, 130, 60, 255), "wall": (170, 70, 60, 255),
    "broken": (90, 90, 90, 160), "trampoline": (200, 60, 200, 255), "leaf": (80, 200, 120, 255),
    "panda": (30, 30, 30, 255), "butterfly": (250, 220, 60, 255), "stump": (110, 70, 30, 255),
    "door": (60, 160, 250, 255), "timedoor": (250, 160, 60, 255), "river": (40, 90, 200, 200),
    "chaser": (200, 30, 30, 255), "scenery": (170, 210, 240, 255), "treeback": (90, 160, 90, 255),
    "topleaf": (50, 110, 50, 200), "bar": (250, 200, 30, 255), "button": (250, 80, 80, 255),
    "flash": (255, 255, 255, 255),
}


def write_art(folder):
    """Each picture with its sprite file beside it: the pictures are made at their objects'
    canvas sizes, so a sprite shows one texture pixel per canvas unit."""
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith((".png", ".sprite")):
            os.remove(os.path.join(folder, old))
    for name, w, h in sorted(ART_USED):
        stem = f"{name}_{w}x{h}"
        with open(os.path.join(folder, stem + ".png"), "wb") as f:
            f.write(png(w, h, ART_COLOURS[name]))
        with open(os.path.join(folder, stem + ".sprite"), "w", encoding="utf-8") as f:
            json.dump({"texture": stem + ".png", "pixelsPerUnit": 1}, f)
            f.write("\n")


# --- the pieces --------------------------------------------------------------------------------

def parse_land(path):
    pieces = {}
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            number, _, tokens = line.partition(":")
            pieces[int(number)] = [(t, line_no) for t in tokens.split()]
    missing = [n for n in range(40) if n not in pieces]
    if missing:
        sys.exit(f"land.txt: pieces {missing} are missing (the runway needs 0..39)")
    return pieces


def ground_strips(gaps):
    """Strips of ground covering the piece except the gaps, as (left, right)."""
    edges, left = [], -PIECE_WIDTH / 2
    for x, w in sorted(gaps):
        edges.append((left, x - w / 2))
        left = x + w / 2
    edges.append((left, PIECE_WIDTH / 2))
    return [(a, b) for a, b in edges if b - a > 1]


def obstacle(name, kind, x):
    granule = {"s": 0, "t": 1, "w": 2}[kind]
    art = {"s": "stone", "t": "tree", "w": "wall"}[kind]
    h = {"s": 70, "t": 90, "w": 80}[kind]
    w = 60
    y = GROUND_TOP + h / 2
    return obj(name, (x, y), components=[sprite(art, (w, h), 2)], children=[
        obj("barrier", tag="Obstacle", components=[
            comp("PolygonCollider2D", points=[[-w / 2, -h / 2], [w / 2, -h / 2], [w / 2, h / 2], [-w / 2, h / 2]]),
            comp("BarrierBreaking", meGranule=granule, mcDieCollider=ref(f"{PIECE_PATH}/obs/{name}/trip", "BoxCollider2D"),
                 mSonSprite=ref(f"{PIECE_PATH}/obs/{name}/broken")),
        ]),
        obj("trip", (0, h / 2), tag="Trip", components=[box(w + 10, 24, True), comp("BarrierDieCollider")]),
        obj("broken", active=False, components=[sprite("broken", (w, h / 3), 2)]),
    ])


PIECE_PATH = ""


def piece(n, tokens):
    global PIECE_PATH
    PIECE_PATH = f"Canvas/Game/Play/SceneOverall/LandOverall/RunwayPanel/Runway/Piece{n}"
    gaps, obs, radishes, leaves, extra = [], [], [], [], []
    for token, line_no in tokens:
        kind, _, where = token.partition("@")
        try:
            if kind == "G":
                x, w = where.split(":")
                gaps.append((float(x), float(w)))
            elif kind.startswith("O"):
                obs.append(obstacle(f"ob{len(obs)}", kind[1], float(where)))
            elif kind.startswith("R"):
                count, x = int(kind[1:]), float(where)
                for i in range(count):
                    radishes.append(obj(f"radish{len(radishes)}", (x + i * 70, -150 + 30 * (1 - abs(i - count / 2) / count)),
                                        tag="Radish", components=[sprite("radish", (40, 40), 3), box(40, 40, True), comp("Radish")]))
            elif kind == "L":
                x = float(where)
                leaves.append(obj(f"leaf{len(leaves)}", (x, GROUND_TOP - 10), tag="leaf", layer=NGUI,
                                  components=[sprite("leaf", (160, 20), 1), box(160, 20), comp("LotusLeafScript")]))
            elif kind == "T":
                extra.append(obj("trampoline", (float(where), GROUND_TOP + 5), tag="trampoline", layer=NGUI,
                                 components=[sprite("trampoline", (120, 10), 1), box(120, 10), comp("Trampoline")]))
            elif kind == "P":
                extra.append(obj("panda", (float(where), -200), tag="Panda",
                                 components=[sprite("panda", (80, 80), 2), box(80, 80, True)]))
            elif kind == "B":
                extra.append(obj("butterfly", (float(where), -170), tag="Butterfly",
                                 components=[sprite("butterfly", (60, 60), 3), box(60, 60, True)]))
            elif kind == "S":
                x, w = (float(v) for v in where.split(":"))
                extra.append(obj("stump", (x, GROUND_TOP + 3), tag="stump", layer=NGUI,
                                 components=[sprite("stump", (60, 6), 1), box(60, 6), comp("InitializeStump")]))
                extra.append(obj("stumpover", (x + w, GROUND_TOP + 3), tag="stumpover", layer=NGUI,
                                 components=[sprite("stump", (60, 6), 1), box(60, 6), comp("InitializeStump")]))
            else:
                raise ValueError(kind)
        except ValueError:
            sys.exit(f"land.txt:{line_no}: piece {n}: cannot read '{token}'")
    children = [obj(f"ground{i}", ((a + b) / 2, GROUND_TOP - 50), layer=NGUI,
                    components=[sprite("ground", (b - a, 100), 0), box(b - a, 100)]) for i, (a, b) in enumerate(ground_strips(gaps))]
    children.append(obj("obs", children=obs))
    children.append(obj("Radish", children=radishes))
    if leaves:
        children.append(obj("LotusLeaf", children=leaves))
    children += extra
    return obj(f"Piece{n}", active=(n == 0), components=[comp("Runway")], children=children)


# --- the scene ---------------------------------------------------------------------------------

def rabbit():
    return obj("RabbitRoot", (-100, -200), components=[
        comp("RigidBody2D", mass=1, gravityScale=1, freezeRotation=True),
        comp("RabbitCharacter", mCamera=ref("Canvas/Camera", "Camera"),
             mGroundTransform=[ref("Canvas/Game/Play/RabbitRoot/GroundTransform1", "Transform"),
                               ref("Canvas/Game/Play/RabbitRoot/GroundTransform2", "Transform")]),
    ], children=[
        obj("Rabbit", components=[sprite("rabbit", (80, 100), 5),
                                  comp("AnimStateMachine", controller={"asset": "Runner/rabbit.controller"})], children=[
            obj("RadishCollider", components=[box(80, 100, True), comp("RadishCollider")]),
            obj("FitCollider", components=[sprite("butterfly", (30, 30), 6)]),
            obj("FitSensor", (40, 0), components=[box(40, 80, True), comp("FitControl")]),
        ]),
        obj("RabbitCollider", components=[box(80, 100), comp(
            "RabbitCollider", mRabbit=ref("Canvas/Game/Play/RabbitRoot/Rabbit"),
            mStump=ref("Canvas/Game/Play/RabbitRoot/StumpFigure"))]),
        obj("StumpFigure", active=False, components=[sprite("stump", (80, 60), 5)]),
        obj("DieCollider", (0, -40), components=[box(70, 30, True), comp("DieCollider")]),
        obj("RotateCollider", components=[box(130, 130, True), comp("RotateCollider")]),
        obj("GroundTransform1", (0, -48)),
        obj("GroundTransform2", (0, -56)),
    ])


def land(pieces):
    def tiles(prefix, width, art, height):
        size = (width, height)
        return [obj(f"{prefix}{i}", (width * i, 0), components=[sprite(art, size, -3)]) for i in range(2)]
    trees = [obj(f"Tree{i}", (0, 0), active=(i == 0), components=[sprite("treeback", (200, 420), -2)]) for i in range(4)]
    base = "Canvas/Game/Play/SceneOverall/LandOverall"
    return obj("SceneOverall", children=[obj("LandOverall", components=[comp(
        "OverGroundMove", LandOverall=ref(base, "Transform"), Scenery=ref(base + "/Scenery", "Transform"),
        Tree=ref(base + "/Tree", "Transform"), Runway=ref(base + "/RunwayPanel/Runway", "Transform"),
        TopLeaf=ref(base + "/TopLeaf", "Transform"), Rivers=ref(base + "/RunwayPanel/Rivers", "Transform"),
        ScenerySub=[ref(f"{base}/Scenery/Scenery{i}", "Transform") for i in range(2)],
        TopLeafSub=[ref(f"{base}/TopLeaf/Leaf{i}", "Transform") for i in range(2)],
        TreeSub=[ref(f"{base}/Tree/Tree{i}", "Transform") for i in range(4)],
        RunwaySub=[ref(f"{base}/RunwayPanel/Runway/Piece{n}", "Transform") for n in range(40)],
        mRabbitScript=ref("Canvas/Game/Play/RabbitRoot", "RabbitCharacter"))], children=[
        obj("Scenery", children=tiles("Scenery", 2150, "scenery", 720)),
        obj("Tree", children=trees),
        obj("RunwayPanel", children=[
            obj("Runway", children=[piece(n, pieces[n]) for n in range(40)] + [
                obj("WaterDoor", (0, -120), tag="waterDoor", layer=NGUI, components=[sprite("door", (100, 240), 4), box(100, 6, offset=(0, -127))]),
                obj("TimeDoor", (0, -120), tag="TimeDoor", layer=NGUI, components=[sprite("timedoor", (100, 240), 4), box(100, 6, offset=(0, -127))]),
            ]),
            obj("Rivers", (0, -440), tag="Water", components=[sprite("river", (8000, 80), -1), box(8000, 80, True)]),
        ]),
        obj("TopLeaf", (0, 330), children=tiles("Leaf", 1395, "topleaf", 60)),
        obj("a_hua", (-640, -200), tag="A_Hua", components=[sprite("chaser", (80, 100), 4), box(80, 100, True)]),
    ])])


def rect(anchor, pos, size, pivot=None):
    """A UI placement: `anchor` a point of the parent (0..1 each way), `pos` the pivot's offset."""
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        f["pivot"] = list(pivot)
    return comp("RectTransform", **f)


def stretch(inset=0):
    return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], anchoredPosition=[0, 0], sizeDelta=[-2 * inset, -2 * inset])


def colour(name, alpha=None):
    r, g, b, a = ART_COLOURS[name]
    return [round(r / 255, 4), round(g / 255, 4), round(b / 255, 4), round((a if alpha is None else alpha) / 255, 4)]


def text(value, size, rgba=(1, 1, 1, 1), align=3):
    return comp("Text", text=value, fontSize=size, alignment=align, color=list(rgba), raycastTarget=False,
                horizontalOverflow=1)


def button(name, pos, label, rgba):
    return obj(name, components=[rect((0.5, 0.5), pos, (220, 80)), comp("Image", color=list(rgba)), comp("Button")],
               children=[obj("Label", components=[stretch(), text(label, 34, align=4)])])


def hud():
    """The run's HUD, drawn over the world (canvas units are design pixels, y up from the bottom)."""
    top_left = (0, 1)
    return obj("HUD", components=[
        comp("Canvas", sortingOrder=10),
        comp("RunnerHud", distance=ref("Canvas/HUD/Panel/DistanceLabel", "RoleDistance"),
             radish=ref("Canvas/HUD/Panel/RadishLabel", "RadishControl"), radishNode=ref("Canvas/HUD/RadishNode", "Transform")),
    ], children=[
        # The bar and the button come first: the counter finds them, active, when it starts.
        obj("Energy", components=[rect((0.5, 1), (0, -40), (420, 28)), comp("Image", color=[0.1, 0.1, 0.15, 0.75], raycastTarget=False)],
            children=[obj("ScrollBar", components=[stretch(4), comp("Image", type=2, fillAmount=0, color=colour("bar"), raycastTarget=False)])]),
        # The spin button is a picture in the world on the "Rotate" layer: a held pointer over it spins.
        obj("energyBtn", (560, -280), layer=ROTATE, active=True, components=[sprite("button", (120, 120), 10), box(120, 120, True)]),
        # Collected radishes fly to this spot of the world, beside their counter.
        obj("RadishNode", (-560, 280), components=[sprite("radish", (40, 40), 10)]),
        obj("Panel", children=[
            obj("DistanceLabel", components=[rect(top_left, (24, -14), (320, 44), (0, 1)), text("0M", 36), comp(
                "RoleDistance", mtRunway=ref("Canvas/Game/Play/SceneOverall/LandOverall/RunwayPanel/Runway", "Transform"))]),
            obj("RadishLabel", components=[rect(top_left, (110, -60), (240, 40), (0, 1)), text("0", 32), comp(
                "RadishControl", msRabbitScript=ref("Canvas/Game/Play/RabbitRoot", "RabbitCharacter"))]),
        ]),
    ])


def death_screen():
    """The end of a run: the kind of death, the run's distance and radishes, revive and renew."""
    base = "Canvas/DeathScreen/Panel"
    return obj("DeathScreen", components=[
        comp("Canvas", sortingOrder=20),
        comp("RunnerDeathScreen", panel=ref(base), title=ref(base + "/Box/Title", "Text"), score=ref(base + "/Box/Score", "Text"),
             revive=ref(base + "/Box/Revive", "Button"), renew=ref(base + "/Box/Renew", "Button")),
    ], children=[obj("Panel", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0.55])], children=[
        obj("Box", components=[rect((0.5, 0.5), (0, 0), (600, 360)), comp("Image", color=[0.14, 0.12, 0.2, 0.95])], children=[
            obj("Title", components=[rect((0.5, 1), (0, -60), (560, 70)), text("Game over!", 56, (1, 0.85, 0.3, 1), 4)]),
            obj("Score", components=[rect((0.5, 1), (0, -135), (560, 50)), text("0M", 30, align=4)]),
            button("Revive", (-140, -100), "Revive", (0.3, 0.72, 0.35, 1)),
            button("Renew", (140, -100), "Again", (0.25, 0.5, 0.9, 1)),
        ]),
    ])])


def scene(pieces):
    # The camera sees world units: it undoes the canvas scale, and its effects keep pixels.
    camera = obj("Camera", (0, 0, -200), tag="MainCamera", scale=(360, 360, 1), components=[
        comp("Camera", orthographic=True, orthographicSize=1),
        comp("SkillsToControl"),
    ], children=[obj("Anchor1", scale=(1 / 360, 1 / 360, 1), children=[obj("GameScene", children=[obj("rock", components=[comp(
        "ParticleScript", RockParticle=[ref(f"Canvas/Camera/Anchor1/GameScene/rock/fx{i}") for i in range(3)])],
        children=[obj(f"fx{i}", active=False, components=[sprite("broken", (60, 60), 8)]) for i in range(3)])])])])
    game = obj("Game", components=[comp("GamePlayControl",
                                        mGroundOver=ref("Canvas/Game/Play/SceneOverall/LandOverall", "OverGroundMove"),
                                        mRabbit=ref("Canvas/Game/Play/RabbitRoot", "RabbitCharacter"))], children=[
        # A white flash over everything as an obstacle breaks; clear until then.
        obj("flashPanel", components=[comp("Canvas", sortingOrder=5), comp("Image", color=[1, 1, 1, 0], raycastTarget=False),
                                      comp("FlashScript")]),
        obj("Play", children=[land(pieces), rabbit()]),
    ])
    # Order matters: the skills first, then the HUD (which hands the UI bridge its counters),
    # then the run controller and everything it finds. The pointer reaches the UI's buttons
    # through the scene's own event system.
    events = obj("EventSystem", components=[comp("EventSystem")])
    return {"objects": [obj("Canvas", scale=(2 / 720, 2 / 720, 1), children=[camera, hud(), game, death_screen(), events])]}


CONTROLLER = {
    "parameters": [{"name": n, "type": t} for n, t in [
        ("Run", "Trigger"), ("Jump", "Bool"), ("Run1", "Bool"), ("Run2", "Bool"), ("Fly", "Bool"),
        ("DropGlide", "Float"), ("Rotate_Fly", "Bool"), ("Rotate", "Trigger"), ("Tram_Jump", "Trigger"),
        ("Panda", "Trigger"), ("Panda_Run", "Trigger"), ("butterfly", "Trigger"), ("butterfly_Fly", "Trigger"),
        ("Die1", "Trigger"), ("DieAct", "Float"), ("Die2", "Trigger"), ("Die3", "Trigger")]],
    "layers": [{"name": "Base Layer", "defaultState": "Run",
                "states": [{"name": s} for s in ["Run", "Jump", "Fly", "Land", "Die01", "Die02"]],
                "transitions": [
                    {"from": "Run", "to": "Jump", "duration": 0, "conditions": [{"parameter": "Jump", "mode": "If"}]},
                    {"from": "Run", "to": "Fly", "duration": 0, "conditions": [{"parameter": "Fly", "mode": "If"}]},
                    {"from": "Jump", "to": "Land", "duration": 0, "conditions": [{"parameter": "Run1", "mode": "If"}]},
                    {"from": "Jump", "to": "Land", "duration": 0, "conditions": [{"parameter": "Run2", "mode": "If"}]},
                    {"from": "Fly", "to": "Land", "duration": 0, "conditions": [{"parameter": "Run1", "mode": "If"}]},
                    {"from": "Fly", "to": "Land", "duration": 0, "conditions": [{"parameter": "Run2", "mode": "If"}]},
                    {"from": "Land", "to": "Run", "duration": 0, "conditions": [{"parameter": "Run1", "mode": "IfNot"},
                                                                                {"parameter": "Run2", "mode": "IfNot"}]}],
                "anyState": [
                    {"to": "Run", "canTransitionToSelf": False, "conditions": [{"parameter": "Run", "mode": "If"}]},
                    {"to": "Die01", "canTransitionToSelf": False, "conditions": [{"parameter": "Die1", "mode": "If"}]},
                    {"to": "Die02", "canTransitionToSelf": False, "conditions": [{"parameter": "Die2", "mode": "If"}]},
                    {"to": "Die02", "canTransitionToSelf": False, "conditions": [{"parameter": "Die3", "mode": "If"}]}]}],
}

SETTINGS = {"tags": ["Obstacle", "Trip", "stump", "stumpover", "trampoline", "leaf", "Panda", "Butterfly", "A_Hua",
                     "Water", "waterDoor", "TimeDoor", "Radish"],
            "layers": {str(NGUI): "NGUI", str(ROTATE): "Rotate"}}


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--out", default=os.path.join(HERE, "..", "..", "content", "Runner"))
    p.add_argument("--land", default=os.path.join(HERE, "land.txt"))
    a = p.parse_args()
    out = os.path.normpath(a.out)
    os.makedirs(out, exist_ok=True)
    laid_out = scene(parse_land(a.land))
    # The water and sky sections join the land (sections.py beside this script).
    ART_COLOURS.update(sections.COLOURS)
    sections.add(laid_out, sys.modules[__name__])
    sections.settings(SETTINGS)
    with open(os.path.join(out, "Runner.scene"), "w", encoding="utf-8") as f:
        json.dump(laid_out, f, separators=(",", ":"))
        f.write("\n")
    for name, asset in sections.assets().items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            json.dump(asset, f, indent=1)
            f.write("\n")
    with open(os.path.join(out, "rabbit.controller"), "w", encoding="utf-8") as f:
        json.dump(CONTROLLER, f, indent=1)
        f.write("\n")
    with open(os.path.join(out, "ProjectSettings.json"), "w", encoding="utf-8") as f:
        json.dump(SETTINGS, f, indent=1)
        f.write("\n")
    write_art(os.path.join(out, "Art"))
    print(f"runner scene written to {out}")


if __name__ == "__main__":
    main()
