-- Login.SdkInterface: the native SDK's answers arrive here by function name. Every name is
-- answered: the ones this demo does not know are written to the log as they come.
--
-- The login round trip: Login.Start asks the SDK to start; its answer OnInitSuccess asks it to
-- log in on the channel; OnLoginSuccess (or OnLoginFailed) ends the round trip and hands over
-- to the login screen (Login.LoginPanel), which connects to the game server next.
Login = Login or {}

local json = require "cjson.safe"
local SdkInterface = {}

-- Starts the SDK. A package without a channel has no SDK to start: the player plays as a guest.
function Login.Start()
    Login.done = false
    local ok, err = pcall(SdkMgr.SDKInit)
    if not ok then
        print("Login: the SDK did not start:", err)
        Login.Guest()
        return false
    end
    print("Login: SDK started on channel", SdkMgr.CUR_PLATFORM, "init", tostring(SdkMgr.IsInit))
    if not SdkMgr.IsInit then Login.Guest() end  -- a channel without an SDK
    return true
end

function Login.Guest()
    Login.done = true
    Login.uid = "guest"
    print("Login: playing as a guest")
    if Login.LoginPanel then Login.LoginPanel.OnSdkLogin(Login.uid, "") end
end

function SdkInterface.OnInitSuccess(message)
    print("Login.SdkInterface.OnInitSuccess", message)
    local ok, err = pcall(SdkMgr.Login, SdkMgr.CUR_PLATFORM)
    if not ok then
        print("Login: the SDK refused the login:", err)
        SdkInterface.OnLoginFailed(err)
    end
end

function SdkInterface.OnLoginSuccess(message)
    -- The answer carries the channel's login token: it goes to the game server, not the log.
    local answer = json.decode(message) or {}
    print("Login.SdkInterface.OnLoginSuccess", tostring(answer.uid))
    Login.uid = answer.uid
    Login.done = true
    print("Login: logged in as", tostring(answer.uid), "on", tostring(answer.platform))
    if Login.LoginPanel then Login.LoginPanel.OnSdkLogin(answer.uid, answer.token) end
end

function SdkInterface.OnLoginFailed(...)
    print("Login.SdkInterface.OnLoginFailed", ...)
    Login.done = true
    if Login.LoginPanel then Login.LoginPanel.OnSdkFailed() end
end

Login.SdkInterface = setmetatable(SdkInterface, {
    __index = function(_, name)
        return function(...)
            print("Login.SdkInterface." .. tostring(name), ...)
        end
    end,
})

return Login.SdkInterface
