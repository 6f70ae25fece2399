-- Progress: the runner's saved progress as the runner stores it in the preferences (the same
-- keys, all ints, 0 when missing), read for the menu's screens.
Progress = {}

-- The upgrades, in the order the skills screen lists them: key, name, highest level.
Progress.SKILLS = {
    { key = "MeLife", name = "乌龟护盾", top = 3 },
    { key = "MeFishermen", name = "渔夫", top = 3 },
    { key = "MeIron", name = "铁矿", top = 3 },
    { key = "MeMeet", name = "彩虹", top = 3 },
    { key = "MeButter", name = "蝴蝶", top = 2 },
}

function Progress.Read()
    local p = {
        radish = PrefStore.GetInt("MiRadish", 0),
        life = PrefStore.GetInt("MiLife", 0),
        distance = PrefStore.GetInt("MiLenght", 0),
        dress = PrefStore.GetInt("miDreesEquip", 0),
        umbrella = PrefStore.GetInt("miUmbrellaEquip", 0),
        dresses = 0,
        umbrellas = 0,
        levels = {},
    }
    for i = 0, 4 do
        p.dresses = p.dresses + (PrefStore.GetInt("MeDrees" .. i, 0) ~= 0 and 1 or 0)
        p.umbrellas = p.umbrellas + (PrefStore.GetInt("MeUmbrella" .. i, 0) ~= 0 and 1 or 0)
    end
    for _, skill in ipairs(Progress.SKILLS) do p.levels[skill.key] = PrefStore.GetInt(skill.key, 0) end
    return p
end

-- The one line the main menu shows.
function Progress.Summary(p)
    return string.format("萝卜 %d    最远 %d 米    生命 %d", p.radish, p.distance, p.life)
end

return Progress
