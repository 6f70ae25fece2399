-- GameMgr: the engine events the client forwards (escape, keys, focus, pause, quit, taps),
-- each written to the log, and the start of the game flow.
GameMgr = {}

function GameMgr.Start()
    -- The main scene under the login screen and the menu: its camera is dragged and pinched,
    -- its buildings tapped, and its audio controller plays the menu theme.
    -- The audio library's controller is kept across scenes, so it is a template of its own.
    LoadABMgr.Instance:LoadGameObjectSync("UI/MainScene/AudioController")
    GameMgr.PlaceMainScene()

    -- Frame-waiting: a greeting two seconds of game time later.
    coroutine.start(function()
        coroutine.wait(2)
        print("GameMgr: two seconds in, frame", Time.frameCount)
    end)
end

-- The main scene with the menu theme (at the start, and whenever the menu's scene comes back).
function GameMgr.PlaceMainScene()
    local scene = LoadABMgr.Instance:LoadGameObjectSync("UI/MainScene/MainScene")
    -- Music and sound as the player left them.
    Settings.Apply()
    if scene then
        AudioMgr.Instance:PlayMusic("menu_theme")
        print("GameMgr.Start: main scene placed, music", AudioMgr.Instance.curMusicName)
    else
        print("GameMgr.Start: the content has no main scene")
    end
end

-- Escape (the phone's back key) leaves the runner for the menu, or closes the menu's screen
-- on top, if one is open.
function GameMgr.ExitClick()
    print("GameMgr.ExitClick")
    if not MainMenu then return end
    if MainMenu.IntoMain and MainMenu.IntoMain.InRunner() then
        MainMenu.IntoMain.BackToMenu()
    elseif MainMenu.SettingsPanel and MainMenu.SettingsPanel.root then
        MainMenu.SettingsPanel.Close()
    elseif MainMenu.SkillsPanel and MainMenu.SkillsPanel.root then
        MainMenu.SkillsPanel.Close()
    end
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
