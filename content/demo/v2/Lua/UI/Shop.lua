-- New in 1.1.0: the shop screen.
Shop = { items = { "carrot", "glider", "panda ride" } }
return Shop
