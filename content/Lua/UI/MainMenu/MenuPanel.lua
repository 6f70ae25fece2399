-- MainMenu.MenuPanel: the main menu, built on the exposed classes once the player has logged
-- in. Each entry goes to MainMenu.IntoMain.OpenSystem with its name; the runner's entry is
-- greyed out while the content has no runner scene. The saved progress line is read from the
-- preferences each time the menu shows.
MainMenu = MainMenu or {}
local MenuPanel = {}
MainMenu.MenuPanel = MenuPanel

-- name, text, colour
MenuPanel.ENTRIES = {
    { "Runner", "开始跑酷", Color.New(0.2, 0.6, 0.2) },
    { "Skills", "技能与进度", Color.New(0.2, 0.4, 0.7) },
    { "Gallery", "组件展示", Color.New(0.6, 0.35, 0.6) },
    { "Settings", "设置", Color.New(0.5, 0.5, 0.5) },
}

function MenuPanel.Show()
    if MenuPanel.root then return end
    local root = UiKit.Canvas("MainMenu", 1)
    MenuPanel.root = root
    -- The title over the top, the entries along the bottom: the scene between them stays
    -- free to drag, pinch and tap.
    UiKit.Panel(root, "Banner", 0, 530, 720, 220, Color.New(0.12, 0.16, 0.3)):GetComponent(Image).raycastTarget = false
    UiKit.Label(root, "Title", "兔子快跑", 0, 560, 640, 120, 84, Color.New(1, 0.85, 0.3))
    MenuPanel.progress = UiKit.Label(root, "Progress", "", 0, 460, 680, 50, 30)
    MenuPanel.buttons = {}
    local labels = {}
    for i, entry in ipairs(MenuPanel.ENTRIES) do
        local name, text, color = entry[1], entry[2], entry[3]
        local x, y = (i % 2 == 1) and -165 or 165, i <= 2 and -420 or -560
        local button = UiKit.Button(root, name, text, x, y, 300, 110, color, function()
            MainMenu.IntoMain.OpenSystem(name)
        end)
        MenuPanel.buttons[name] = button
        labels[#labels + 1] = text
    end
    MenuPanel.Refresh()
    print("MainMenu.MenuPanel: shown with", table.concat(labels, ", "))
    if Game and Game.TryEnd then Game.TryEnd() end
end

-- Lets go of the menu's screens as their scene goes (entering the runner): the next Show
-- builds them anew.
function MenuPanel.Forget()
    MenuPanel.root, MenuPanel.buttons, MenuPanel.progress = nil, nil, nil
    if MainMenu.SettingsPanel then MainMenu.SettingsPanel.root = nil end
    if MainMenu.SkillsPanel then MainMenu.SkillsPanel.root = nil end
end

-- The progress line and whether the runner can be entered.
function MenuPanel.Refresh()
    if not MenuPanel.root then return end
    MenuPanel.progress.text = Progress.Summary(Progress.Read())
    local runner = SceneManager.HasScene(MainMenu.IntoMain.RUNNER_SCENE)
    UiKit.SetEnabled(MenuPanel.buttons.Runner, runner)
    print("MainMenu.MenuPanel: runner", runner and "ready" or "not in the content")
end

return MenuPanel
