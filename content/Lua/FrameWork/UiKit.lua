-- UiKit: the pieces the game's screens are built from, made on the exposed classes: a canvas
-- at the 720 x 1280 design size, plain panels, labels and buttons. Positions are design points
-- from the middle of the parent.
UiKit = {}

UiKit.White = Color.New(1, 1, 1)

local function place(go, x, y, w, h)
    local rect = go:AddComponent(RectTransform)
    rect.anchoredPosition = Vector2.New(x, y)
    rect.sizeDelta = Vector2.New(w, h)
    return rect
end

-- A screen of its own, drawn over the ones with a lower order.
function UiKit.Canvas(name, order)
    local go = SceneObject.New(name)
    go:AddComponent(Canvas).sortingOrder = order or 0
    local scaler = go:AddComponent(CanvasScaler)
    scaler.uiScaleMode = ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = Vector2.New(720, 1280)
    scaler.matchWidthOrHeight = 0.5
    return go
end

function UiKit.Panel(parent, name, x, y, w, h, color)
    local go = SceneObject.New(name, parent)
    place(go, x, y, w, h)
    go:AddComponent(Image).color = color
    return go
end

function UiKit.Label(parent, name, text, x, y, w, h, size, color)
    local go = SceneObject.New(name, parent)
    place(go, x, y, w, h)
    local label = go:AddComponent(Text)
    label.text = text
    label.fontSize = size or 32
    label.alignment = TextAnchor.MiddleCenter
    label.color = color or UiKit.White
    label.raycastTarget = false
    return label
end

-- A coloured button with its text on it; onClick plays the click sound, then calls `click`.
function UiKit.Button(parent, name, text, x, y, w, h, color, click)
    local go = UiKit.Panel(parent, name, x, y, w, h, color)
    local button = go:AddComponent(Button)
    UiKit.Label(go, "Label", text, 0, 0, w, h, 34)
    button.onClick:Add(function()
        AudioMgr.Instance:PlaySound("click")
        click()
    end)
    return button
end

-- Greys a button out (or back in) and lets it take clicks only when enabled.
function UiKit.SetEnabled(button, enabled)
    button.interactable = enabled
    button.gameObject:GetComponent(Image).alpha = enabled and 1 or 0.4
end

function UiKit.SetText(button, text)
    button.transform:Find("Label").gameObject:GetComponent(Text).text = text
end

return UiKit
