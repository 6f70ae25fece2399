-- Login.LoginPanel: the login screen, shown once the game scene is in (after the update). It
-- logs in through the native SDK, then connects to the game server and sends the login
-- request; the server's answer (and its notice, when it pushes one) appear on the screen, and
-- "进入游戏" opens the main menu. Without a window nobody can click, so the menu opens by itself.
Login = Login or {}
local LoginPanel = {}
Login.LoginPanel = LoginPanel

local BACKGROUND = Color.New(0.16, 0.42, 0.28)
local BUTTON = Color.New(0.95, 0.6, 0.15)

function LoginPanel.Show()
    if LoginPanel.root then return end
    local root = UiKit.Canvas("LoginScreen", 5)
    LoginPanel.root = root
    UiKit.Panel(root, "Background", 0, 0, 720, 1280, BACKGROUND)
    UiKit.Label(root, "Title", "兔子快跑", 0, 330, 640, 140, 96, Color.New(1, 0.9, 0.35))
    LoginPanel.status = UiKit.Label(root, "Status", "正在登录…", 0, 60, 660, 60, 34)
    LoginPanel.notice = UiKit.Label(root, "Notice", "", 0, -40, 660, 60, 30, Color.New(0.85, 0.95, 1))
    LoginPanel.enter = UiKit.Button(root, "Enter", "进入游戏", 0, -300, 360, 110, BUTTON, LoginPanel.OnEnter)
    UiKit.SetEnabled(LoginPanel.enter, false)
    print("Login.LoginPanel: shown")
    Login.Start()
end

function LoginPanel.SetStatus(text)
    print("Login.LoginPanel:", text)
    if LoginPanel.status then LoginPanel.status.text = text end
end

-- The SDK's login came back: the game server is next.
function LoginPanel.OnSdkLogin(uid, token)
    LoginPanel.SetStatus("登录成功，正在连接服务器…")
    local connected, why = Net.Connect()
    if connected then
        -- A refused connection is reported at once (OnServerFailed): no request then.
        if not LoginPanel.ready then Net.Login(uid, token) end
    else
        LoginPanel.Ready(why == "offline" and "离线模式" or "无法连接服务器，离线模式")
    end
end

function LoginPanel.OnSdkFailed()
    LoginPanel.SetStatus("登录失败，请点击重试")
    if LoginPanel.enter then
        UiKit.SetText(LoginPanel.enter, "重新登录")
        UiKit.SetEnabled(LoginPanel.enter, true)
    end
    LoginPanel.retry = true
end

function LoginPanel.OnServerAnswer(answer)
    LoginPanel.Ready("欢迎，" .. tostring(answer.uid))
end

function LoginPanel.OnNotice(text)
    print("Login.LoginPanel: notice", text)
    if LoginPanel.notice then LoginPanel.notice.text = "公告：" .. text end
end

function LoginPanel.OnServerFailed(err)
    if LoginPanel.ready then return end
    LoginPanel.Ready("无法连接服务器，离线模式")
end

function LoginPanel.Ready(text)
    LoginPanel.ready = true
    LoginPanel.SetStatus(text)
    if not LoginPanel.enter then return end
    UiKit.SetText(LoginPanel.enter, "进入游戏")
    UiKit.SetEnabled(LoginPanel.enter, true)
    if not Screen.hasWindow then
        -- The notice comes right behind the answer; give it a moment before moving on.
        coroutine.start(function()
            coroutine.wait(0.5)
            LoginPanel.OnEnter()
        end)
    end
end

function LoginPanel.OnEnter()
    if LoginPanel.retry then
        LoginPanel.retry = false
        UiKit.SetEnabled(LoginPanel.enter, false)
        LoginPanel.SetStatus("正在登录…")
        Login.Start()
        return
    end
    if not LoginPanel.ready or not LoginPanel.root then return end
    Object.Destroy(LoginPanel.root)
    LoginPanel.root, LoginPanel.status, LoginPanel.notice, LoginPanel.enter = nil, nil, nil, nil
    print("Login.LoginPanel: entering the main menu")
    MainMenu.MenuPanel.Show()
end

return LoginPanel
