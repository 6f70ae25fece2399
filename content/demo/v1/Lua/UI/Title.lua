-- The title screen of the demo content 1.0.0.
Title = { text = "Torvane" }
return Title
