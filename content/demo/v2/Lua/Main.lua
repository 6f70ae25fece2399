-- Torvane demo content 1.1.0: delivered by a hot update.
Main = {}

function Main.Main()
    print("Torvane demo content 1.1.0 (updated)")
end

return Main
