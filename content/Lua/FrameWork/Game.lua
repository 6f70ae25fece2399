-- Game: the main script. The client runs it once the game scene is in, then calls Main.
require "GameMgr"
require "Net"
require "UiKit"
require "Settings"
require "Progress"
require "Login.SdkInterface"
require "Login.LoginPanel"
require "MainMenu.IntoMain"
require "MainMenu.MenuPanel"
require "MainMenu.SettingsPanel"
require "MainMenu.SkillsPanel"

Game = {}

function Main()
    print("Game.Main: the scripts are running")
    GameMgr.Start()
    -- The client announces the login once Main has returned: the login screen comes up then.
    EventDispatcher.Instance:AddListener("GameIntoLogin", function()
        Login.LoginPanel.Show()
    end)
end

-- The demo ends once the game server answered the login and the main menu is up.
function Game.TryEnd()
    if Net.answered and Login.done and MainMenu.MenuPanel.root then
        -- Headless the demo ends here; in a window the game stays up until it is closed.
        if Screen.hasWindow then
            print("Game: the server answered and the menu is up; close the window to end the demo")
        else
            print("Game: the server answered and the menu is up; the demo ends")
            Engine.Quit()
        end
    end
end

-- Called by the client after every scene load, with the scene's build index.
function OnLevelWasLoaded(level)
    print("OnLevelWasLoaded", level)
    MainMenu.IntoMain.OnSceneLoaded()
end
