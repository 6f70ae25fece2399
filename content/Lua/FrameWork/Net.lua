-- Net: what the network manager calls. Each received message comes with its id and a byte
-- reader positioned after the id.
Net = {}

function Net.ReceiveMsg(id, reader)
    print("Net.ReceiveMsg", id, reader.Remaining .. " bytes")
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
