#pragma once
// AudioMgr: the one door through which scripts and UI play music and sounds, over the audio
// library (engine/audio/audio_controller.h) and its categories "Music" and "Sound".
// It remembers the music it started, so asking for the same music again does not restart it,
// and refuses to play while the library's controller is not there yet.
//
// curMusicName is only changed by PlayMusic (and the scripts): after StopMusic or StopAll a
// PlayMusic of the same name does nothing until the scripts clear it.

#include <string>

#include "util/singleton.h"

class AudioMgr : public Singleton<AudioMgr> {
public:
    static inline const std::string kMusic = "Music";
    static inline const std::string kSound = "Sound";

    std::string curMusicName;

    void PlayMusic(const std::string& musicName);
    void PlaySound(const std::string& soundName);
    void SetMusicVolume(float volume);
    float GetMusicVolume() const;
    void SetSoundVolume(float volume);
    float GetSoundVolume() const;
    void PauseSound();
    void UnpauseSound();
    void StopSound(const std::string& SoundName);
    void StopMusic();
    void PauseMusic();
    void UnpauseMusic();
    void StopAll();
    void PauseAll();
    void UnpauseAll();
};
