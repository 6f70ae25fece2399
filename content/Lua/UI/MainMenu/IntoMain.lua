-- MainMenu.IntoMain: taps in the main scene reach OpenSystem with the tapped object's name.
MainMenu = MainMenu or {}
MainMenu.IntoMain = {}

function MainMenu.IntoMain.OpenSystem(name)
    print("MainMenu.IntoMain.OpenSystem", name)
    if name == "Gallery" then
        -- The component gallery lies over the menu until its Back button closes it.
        LoadABMgr.Instance:LoadGameObjectSync("UI/Gallery/Gallery")
    end
end

return MainMenu.IntoMain
