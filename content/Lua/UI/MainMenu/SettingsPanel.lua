-- MainMenu.SettingsPanel: music and sound, each switched on and off by its button; the
-- choice is kept in the preferences (Settings) and heard at once.
MainMenu = MainMenu or {}
local SettingsPanel = {}
MainMenu.SettingsPanel = SettingsPanel

local ON = Color.New(0.2, 0.6, 0.3)
local OFF = Color.New(0.55, 0.2, 0.2)

local function show(button, what, on)
    UiKit.SetText(button, what .. (on and "：开" or "：关"))
    button.gameObject:GetComponent(Image).color = on and ON or OFF
end

function SettingsPanel.Show()
    if SettingsPanel.root then return end
    local root = UiKit.Canvas("Settings", 10)
    SettingsPanel.root = root
    UiKit.Panel(root, "Background", 0, 0, 720, 1280, Color.New(0.08, 0.08, 0.12))
    UiKit.Label(root, "Title", "设置", 0, 400, 640, 120, 72)
    local music, sound
    music = UiKit.Button(root, "Music", "", 0, 150, 420, 110, ON, function()
        Settings.SetMusic(not Settings.MusicOn())
        show(music, "音乐", Settings.MusicOn())
    end)
    sound = UiKit.Button(root, "Sound", "", 0, 0, 420, 110, ON, function()
        Settings.SetSound(not Settings.SoundOn())
        show(sound, "音效", Settings.SoundOn())
    end)
    show(music, "音乐", Settings.MusicOn())
    show(sound, "音效", Settings.SoundOn())
    UiKit.Button(root, "Back", "返回", 0, -300, 300, 100, Color.New(0.5, 0.5, 0.5), SettingsPanel.Close)
    print("MainMenu.SettingsPanel: open")
end

function SettingsPanel.Close()
    if not SettingsPanel.root then return end
    Object.Destroy(SettingsPanel.root)
    SettingsPanel.root = nil
    print("MainMenu.SettingsPanel: closed")
end

return SettingsPanel
