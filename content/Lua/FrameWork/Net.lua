-- Net: what the network manager calls. Each received message comes with its id and a byte
-- reader positioned after the id.
Net = {}

local json = require "cjson.safe"

-- The login request ({"uid", "token"}); the game server answers it with the player's record.
Net.LOGIN_ID = 1001
-- What the game server pushes unasked: its notice of the day (a text).
Net.NOTICE_ID = 10019996

-- Connects to the game server named by the setting "demoGameServer" ("host:port") and starts
-- the heartbeat. False and "offline" without the setting, false and "unreachable" when the
-- server cannot be reached.
function Net.Connect()
    local address = ResConfig.GetPackageConfigText("demoGameServer")
    local host, port = string.match(address, "^(.+):(%d+)$")
    if not host then
        print("Net: no game server configured; playing offline")
        return false, "offline"
    end
    local ok, err = pcall(function()
        NetMgr.Instance:Init(host, tonumber(port))
        NetMgr.Instance:StartHeart()
    end)
    if not ok then
        print("Net: could not reach the game server", address, err)
        return false, "unreachable"
    end
    Net.connected = true
    print("Net: connected to", address)
    return true
end

function Net.Login(uid, token)
    NetMgr.Instance:SendMsg(Net.LOGIN_ID, json.encode({ uid = uid, token = token }))
    print("Net: sent the login request", Net.LOGIN_ID, "for", tostring(uid))
end

function Net.ReceiveMsg(id, reader)
    print("Net.ReceiveMsg", id, reader.Remaining .. " bytes")
    if not Net.connected then return end
    if id == Net.LOGIN_ID then
        local answer = json.decode(reader:ReadRemaining()) or {}
        print("Net: the game server answered the login of", tostring(answer.uid))
        Net.answered = true
        if Login.LoginPanel then Login.LoginPanel.OnServerAnswer(answer) end
    elseif id == Net.NOTICE_ID then
        local text = reader:ReadRemaining()
        print("Net: the game server pushed its notice:", text)
        Net.notice = text
        if Login.LoginPanel then Login.LoginPanel.OnNotice(text) end
    end
end

function Net.NetOutTime(err)
    print("Net.NetOutTime", err)
    if Login.LoginPanel then Login.LoginPanel.OnServerFailed(err) end
end

function Net.NetConnectError(err)
    print("Net.NetConnectError", err)
    if Login.LoginPanel then Login.LoginPanel.OnServerFailed(err) end
end

function Net.SwitchLog()
    print("Net.SwitchLog")
end

return Net
