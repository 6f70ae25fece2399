-- Login.SdkInterface: the native SDK's answers arrive here by function name. Every name is
-- answered: the ones this demo does not know are written to the log as they come.
--
-- The login round trip: Login.Start asks the SDK to start; its answer OnInitSuccess asks it to
-- log in on the channel; OnLoginSuccess (or OnLoginFailed) ends the round trip.
Login = Login or {}

local json = require "cjson.safe"
local SdkInterface = {}

-- Starts the SDK. A package without a channel has no SDK to start: the game plays without one.
function Login.Start()
    local ok, err = pcall(SdkMgr.SDKInit)
    if not ok then
        print("Login: the SDK did not start:", err)
        Login.done = true
        return false
    end
    print("Login: SDK started on channel", SdkMgr.CUR_PLATFORM, "init", tostring(SdkMgr.IsInit))
    if not SdkMgr.IsInit then Login.done = true end  -- a channel without an SDK
    return true
end

function SdkInterface.OnInitSuccess(message)
    print("Login.SdkInterface.OnInitSuccess", message)
    local ok, err = pcall(SdkMgr.Login, SdkMgr.CUR_PLATFORM)
    if not ok then
        print("Login: the SDK refused the login:", err)
        Login.done = true
    end
end

function SdkInterface.OnLoginSuccess(message)
    print("Login.SdkInterface.OnLoginSuccess", message)
    local answer = json.decode(message) or {}
    Login.uid = answer.uid
    Login.done = true
    print("Login: logged in as", tostring(answer.uid), "on", tostring(answer.platform))
    if Game and Game.TryEnd then Game.TryEnd() end
end

function SdkInterface.OnLoginFailed(...)
    print("Login.SdkInterface.OnLoginFailed", ...)
    Login.done = true
    if Game and Game.TryEnd then Game.TryEnd() end
end

Login.SdkInterface = setmetatable(SdkInterface, {
    __index = function(_, name)
        return function(...)
            print("Login.SdkInterface." .. tostring(name), ...)
        end
    end,
})

return Login.SdkInterface
