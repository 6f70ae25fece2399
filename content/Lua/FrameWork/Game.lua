-- Game: the main script. The client runs it once the game scene is in, then calls Main.
require "GameMgr"
require "Net"
require "Login.SdkInterface"
require "MainMenu.IntoMain"

Game = {}

function Main()
    print("Game.Main: the scripts are running")
    GameMgr.Start()
    Login.Start()
    Net.Connect()
end

-- The demo ends once the game server answered and the SDK login round trip is over.
function Game.TryEnd()
    if Net.answered and Login.done then
        -- Headless the demo ends here; in a window the game scene stays up until it is closed.
        if Screen.hasWindow then
            print("Game: the server answered and the login is done; close the window to end the demo")
        else
            print("Game: the server answered and the login is done; the demo ends")
            Engine.Quit()
        end
    end
end

-- Called by the client after every scene load, with the scene's build index.
function OnLevelWasLoaded(level)
    print("OnLevelWasLoaded", level)
end
