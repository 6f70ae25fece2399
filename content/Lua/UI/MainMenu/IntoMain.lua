-- MainMenu.IntoMain: taps in the main scene reach OpenSystem with the tapped object's name.
MainMenu = MainMenu or {}
MainMenu.IntoMain = {}

function MainMenu.IntoMain.OpenSystem(name)
    print("MainMenu.IntoMain.OpenSystem", name)
end

return MainMenu.IntoMain
