-- Settings: music and sound on or off, kept in the preferences across restarts and applied to
-- the audio manager's categories.
Settings = {}

Settings.MUSIC_KEY = "Settings.MusicOn"
Settings.SOUND_KEY = "Settings.SoundOn"

function Settings.MusicOn() return PrefStore.GetInt(Settings.MUSIC_KEY, 1) ~= 0 end
function Settings.SoundOn() return PrefStore.GetInt(Settings.SOUND_KEY, 1) ~= 0 end

-- Puts the stored choices on the audio manager (once its controller is there).
function Settings.Apply()
    AudioMgr.Instance:SetMusicVolume(Settings.MusicOn() and 1 or 0)
    AudioMgr.Instance:SetSoundVolume(Settings.SoundOn() and 1 or 0)
    print("Settings: music", Settings.MusicOn() and "on" or "off", "sound", Settings.SoundOn() and "on" or "off")
end

function Settings.SetMusic(on)
    PrefStore.SetInt(Settings.MUSIC_KEY, on and 1 or 0)
    Settings.Apply()
end

function Settings.SetSound(on)
    PrefStore.SetInt(Settings.SOUND_KEY, on and 1 or 0)
    Settings.Apply()
end

return Settings
