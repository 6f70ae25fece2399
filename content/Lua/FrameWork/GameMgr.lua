-- GameMgr: the engine events the client forwards (escape, keys, focus, pause, quit, taps),
-- each written to the log, and the start of the game flow.
GameMgr = {}

function GameMgr.Start()
    -- A small screen made by the script: a root with a title and a button row.
    local root = SceneObject.New("MainMenu")
    local title = SceneObject.New("Title", root)
    title.transform.localPosition = Vector3.New(0, 200, 0)
    for i, name in ipairs({ "Play", "Shop", "Settings" }) do
        local button = SceneObject.New(name, root)
        button.transform.localPosition = Vector3.New((i - 2) * 160, -100, 0)
        button.tag = "MenuButton"
    end
    print("GameMgr.Start: built", root.name, "with", root.childCount, "children")

    -- Frame-waiting: a greeting two seconds of game time later.
    coroutine.start(function()
        coroutine.wait(2)
        print("GameMgr: two seconds in, frame", Time.frameCount)
    end)
end

function GameMgr.ExitClick()
    print("GameMgr.ExitClick")
end

function GameMgr.OnKeyDown(key)
    print("GameMgr.OnKeyDown", key)
end

function GameMgr.OnApplicationFocus(focused)
    print("GameMgr.OnApplicationFocus", focused)
end

function GameMgr.OnApplicationPause(paused)
    print("GameMgr.OnApplicationPause", paused)
end

function GameMgr.OnApplicationQuit()
    print("GameMgr.OnApplicationQuit")
end

-- A tap on a scene object: ("click_scene_obj", object name).
function GameMgr.EventBrocast(event, name)
    print("GameMgr.EventBrocast", event, name)
end

return GameMgr
