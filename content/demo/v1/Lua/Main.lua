-- Torvane demo content 1.0.0: the packaged start.
Main = {}

function Main.Main()
    print("Torvane demo content 1.0.0")
end

return Main
