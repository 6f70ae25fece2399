-- Login.SdkInterface: the native SDK's answers arrive here by function name. Every name is
-- answered: the ones this demo does not know are written to the log as they come.
Login = Login or {}

local SdkInterface = {}

function SdkInterface.OnInitSuccess(message)
    print("Login.SdkInterface.OnInitSuccess", message)
end

Login.SdkInterface = setmetatable(SdkInterface, {
    __index = function(_, name)
        return function(...)
            print("Login.SdkInterface." .. tostring(name), ...)
        end
    end,
})

return Login.SdkInterface
