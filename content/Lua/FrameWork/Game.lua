-- Game: the main script. The client runs it once the game scene is in, then calls Main.
require "GameMgr"
require "Net"
require "Login.SdkInterface"
require "MainMenu.IntoMain"

function Main()
    print("Game.Main: the scripts are running")
    GameMgr.Start()
    Net.Connect()
end

-- Called by the client after every scene load, with the scene's build index.
function OnLevelWasLoaded(level)
    print("OnLevelWasLoaded", level)
end
