-- MainMenu.SkillsPanel: the runner's upgrades and saved progress as the preferences hold them.
MainMenu = MainMenu or {}
local SkillsPanel = {}
MainMenu.SkillsPanel = SkillsPanel

function SkillsPanel.Show()
    if SkillsPanel.root then return end
    local p = Progress.Read()
    local root = UiKit.Canvas("Skills", 10)
    SkillsPanel.root = root
    UiKit.Panel(root, "Background", 0, 0, 720, 1280, Color.New(0.1, 0.14, 0.22))
    UiKit.Label(root, "Title", "技能与进度", 0, 480, 640, 110, 64)
    local lines = {
        string.format("萝卜：%d", p.radish),
        string.format("最远距离：%d 米", p.distance),
        string.format("生命：%d", p.life),
        string.format("服装：%d 件（穿着第 %d 件）", p.dresses, p.dress + 1),
        string.format("雨伞：%d 把（使用第 %d 把）", p.umbrellas, p.umbrella + 1),
    }
    for _, skill in ipairs(Progress.SKILLS) do
        lines[#lines + 1] = string.format("%s：%d / %d 级", skill.name, p.levels[skill.key] + 1, skill.top + 1)
    end
    for i, line in ipairs(lines) do
        UiKit.Label(root, "Line" .. i, line, 0, 360 - (i - 1) * 64, 600, 56, 32)
    end
    UiKit.Button(root, "Back", "返回", 0, -480, 300, 100, Color.New(0.5, 0.5, 0.5), SkillsPanel.Close)
    print("MainMenu.SkillsPanel:", table.concat(lines, "; "))
end

function SkillsPanel.Close()
    if not SkillsPanel.root then return end
    Object.Destroy(SkillsPanel.root)
    SkillsPanel.root = nil
end

return SkillsPanel
