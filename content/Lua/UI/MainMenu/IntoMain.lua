-- MainMenu.IntoMain: where the menu's entries and taps on the main scene's buildings lead,
-- by name, and the way from the runner back to the menu: the runner's end screen gets a
-- "返回菜单" button, and Escape (the phone's back key) leaves the runner at any time. The runner
-- plays its own music; the menu's theme comes back with the menu's scene.
MainMenu = MainMenu or {}
MainMenu.IntoMain = {}

-- The runner's scene, entered by name when the content has it, and the menu's own scene.
MainMenu.IntoMain.RUNNER_SCENE = "Runner"
MainMenu.IntoMain.MENU_SCENE = "GameScene"
-- The runner's own music: the menu's theme stops as the runner comes in, and plays again when
-- the menu is back.
MainMenu.IntoMain.RUNNER_MUSIC = "runner_theme"
-- The runner's end screen and, below it, the box its buttons sit in (hidden while a run is on).
MainMenu.IntoMain.END_SCREEN = "Canvas/DeathScreen"
MainMenu.IntoMain.END_SCREEN_BOX = "Panel/Box"

function MainMenu.IntoMain.OpenSystem(name)
    print("MainMenu.IntoMain.OpenSystem", name)
    if name == "Gallery" then
        -- The component gallery lies over the menu until its Back button closes it.
        LoadABMgr.Instance:LoadGameObjectSync("UI/Gallery/Gallery")
    elseif name == "Settings" then
        MainMenu.SettingsPanel.Show()
    elseif name == "Skills" then
        MainMenu.SkillsPanel.Show()
    elseif name == "Runner" then
        local scene = MainMenu.IntoMain.RUNNER_SCENE
        if SceneManager.HasScene(scene) then
            print("MainMenu.IntoMain: entering", scene)
            -- The menu's screens go with its scene.
            MainMenu.MenuPanel.Forget()
            SceneManager.LoadScene(scene)
        else
            print("MainMenu.IntoMain: the content has no", scene)
        end
    end
end

function MainMenu.IntoMain.InRunner()
    local scene = SceneManager.GetActiveScene()
    return scene ~= nil and scene.name == MainMenu.IntoMain.RUNNER_SCENE
end

-- From the runner back to the main menu: the menu's scene again, the menu shown once it is in.
function MainMenu.IntoMain.BackToMenu()
    if MainMenu.IntoMain.leaving then return end
    if not SceneManager.HasScene(MainMenu.IntoMain.MENU_SCENE) then
        print("MainMenu.IntoMain: there is no", MainMenu.IntoMain.MENU_SCENE, "to go back to")
        return
    end
    print("MainMenu.IntoMain: back to the menu")
    MainMenu.IntoMain.leaving = true
    SceneManager.LoadScene(MainMenu.IntoMain.MENU_SCENE)
end

-- After every scene load: the runner gets its way back, the menu's scene its menu again.
function MainMenu.IntoMain.OnSceneLoaded()
    local scene = SceneManager.GetActiveScene()
    local name = scene and scene.name
    if name == MainMenu.IntoMain.RUNNER_SCENE then
        AudioMgr.Instance:PlayMusic(MainMenu.IntoMain.RUNNER_MUSIC)
        print("MainMenu.IntoMain: the runner's music", AudioMgr.Instance.curMusicName)
        local screen = SceneObject.Find(MainMenu.IntoMain.END_SCREEN)
        local box = screen and screen.transform:Find(MainMenu.IntoMain.END_SCREEN_BOX)
        if box then
            box = box.gameObject
            -- Under the end screen's revive and renew.
            UiKit.Button(box, "Menu", "返回菜单", 0, -230, 300, 70, Color.New(0.55, 0.35, 0.2),
                         MainMenu.IntoMain.BackToMenu)
        else
            print("MainMenu.IntoMain: the runner has no end screen; Escape leads back")
        end
        print("MainMenu.IntoMain: in the runner")
    elseif name == MainMenu.IntoMain.MENU_SCENE and MainMenu.IntoMain.leaving then
        MainMenu.IntoMain.leaving = false
        GameMgr.PlaceMainScene()
        MainMenu.MenuPanel.Show()
    end
end

return MainMenu.IntoMain
