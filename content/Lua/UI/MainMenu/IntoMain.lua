-- MainMenu.IntoMain: where the menu's entries and taps on the main scene's buildings lead,
-- by name.
MainMenu = MainMenu or {}
MainMenu.IntoMain = {}

-- The runner's scene, entered by name when the content has it.
MainMenu.IntoMain.RUNNER_SCENE = "Runner"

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
            SceneManager.LoadScene(scene)
        else
            print("MainMenu.IntoMain: the content has no", scene)
        end
    end
end

return MainMenu.IntoMain
