-- MainMenu.MenuPanel: the script of the main menu template (UI/MainMenu/MainMenu). The file
-- sets up the texts, images and buttons; the script finds them and wires each button to
-- MainMenu.IntoMain.OpenSystem with its name.
MainMenu = MainMenu or {}
local MenuPanel = {}
MenuPanel.__index = MenuPanel
MainMenu.MenuPanel = MenuPanel

function MenuPanel.new(cls)
    return setmetatable({}, cls)
end

function MenuPanel:Awake()
    assert(self.gameObject:GetComponent(LuaComponent).table == self)
    local title = self.transform:Find("Title").gameObject:GetComponent(Text)
    local labels = {}
    for _, name in ipairs(self.buttons) do
        local piece = self.transform:Find(name).gameObject
        local button, image, label = piece:GetComponent(Button), piece:GetComponent(Image), piece:GetComponent(Text)
        button.onClick:Add(function()
            AudioMgr.Instance:PlaySound("click")
            MainMenu.IntoMain.OpenSystem(name)
        end)
        image.alpha = button.interactable and 1 or 0.5
        labels[#labels + 1] = label.text
    end
    print("MainMenu.MenuPanel:", title.text, "with", table.concat(labels, ", "))
end

return MenuPanel
