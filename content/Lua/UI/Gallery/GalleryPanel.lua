-- Gallery.GalleryPanel: the script of the component gallery (UI/Gallery/Gallery): it feeds
-- the recycling list, plays the figure's attack every few seconds and closes on Back.
Gallery = Gallery or {}
local GalleryPanel = {}
GalleryPanel.__index = GalleryPanel
Gallery.GalleryPanel = GalleryPanel

function GalleryPanel.new(cls)
    return setmetatable({}, cls)
end

function GalleryPanel:FillCell(index, go)
    go:GetComponent(Text).text = "Cell " .. index
    go:GetComponent(Image).alpha = index % 2 == 0 and 0.8 or 1
end

function GalleryPanel:Awake()
    local list = self.transform:Find("List").gameObject:GetComponent(ScrollerController)
    list:SetTableAndFunc(self, "FillCell")
    list:LoadData()
    local root = self.gameObject
    self.transform:Find("Back").gameObject:GetComponent(Button).onClick:Add(function()
        print("Gallery.GalleryPanel: closed")
        self.closed = true
        Object.Destroy(root)
    end)
    local turn = self.transform:Find("Figure").gameObject:GetComponent(TurnAnimMono)
    coroutine.start(function()
        while not self.closed do
            turn:TurnAnim(1)
            coroutine.wait(3)
        end
    end)
    print("Gallery.GalleryPanel: open")
end

return GalleryPanel
