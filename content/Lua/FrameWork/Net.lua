-- Net: what the network manager calls. Each received message comes with its id and a byte
-- reader positioned after the id.
Net = {}

-- The demo's message to the game server; the demo server echoes it back.
local HELLO_ID = 1001

-- Connects to the game server named by the setting "demoGameServer" ("host:port"), starts the
-- heartbeat and says hello. Without the setting the game plays offline.
function Net.Connect()
    local address = ResConfig.GetPackageConfigText("demoGameServer")
    local host, port = string.match(address, "^(.+):(%d+)$")
    if not host then
        print("Net: no game server configured; playing offline")
        return false
    end
    local ok, err = pcall(function()
        NetMgr.Instance:Init(host, tonumber(port))
        NetMgr.Instance:StartHeart()
        NetMgr.Instance:SendMsg(HELLO_ID, "hello from the demo")
    end)
    if not ok then
        print("Net: could not reach the game server", address, err)
        return false
    end
    Net.connected = true
    print("Net: connected to", address, "and sent message", HELLO_ID)
    return true
end

function Net.ReceiveMsg(id, reader)
    print("Net.ReceiveMsg", id, reader.Remaining .. " bytes")
    if Net.connected and id == HELLO_ID then
        print("Net: the game server answered:", reader:ReadRemaining())
        -- The demo ends once the SDK login is done too: update, game scene, scripts, the server
        -- and the SDK round trips.
        Net.answered = true
        Game.TryEnd()
    end
end

function Net.NetOutTime(err)
    print("Net.NetOutTime", err)
end

function Net.NetConnectError(err)
    print("Net.NetConnectError", err)
end

function Net.SwitchLog()
    print("Net.SwitchLog")
end

return Net
