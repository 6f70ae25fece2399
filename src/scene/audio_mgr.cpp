/*
 * Requests to play, pause, stop or change volume are passed to the static AudioController. The two
 * play calls first check that a controller exists, because they also need its transform. The
 * volume calls go through a category lookup that logs an error when it finds none, and the pause
 * and stop calls go straight through.
 */
#include "scene/audio_mgr.h"

#include "engine/audio/audio_controller.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"

namespace {

using engine::AudioController;

bool ControllerThere() {
    if (AudioController::DoesInstanceExist()) return true;
    engine::Log::Info("AudioController还没加载");
    return false;
}

engine::AudioCategory* Category(const std::string& name) {
    engine::AudioCategory* c = AudioController::GetCategory(name);
    if (!c) engine::Log::Error("AudioMgr: the audio library has no category \"" + name + "\"");
    return c;
}

// Call this only after ControllerThere has returned true, since the instance is used unchecked.
engine::Transform* ControllerTransform() { return AudioController::Instance()->Owner()->GetTransform(); }

}  // namespace

void AudioMgr::PlayMusic(const std::string& musicName) {
    if (!ControllerThere()) return;
    if (!curMusicName.empty()) {
        if (curMusicName == musicName) return;
        // The old piece is stopped by its remembered name before the new one starts, so changing
        // from "a" to "b" stops "a".
        AudioController::Stop(curMusicName);
    }
    AudioController::Play(musicName, ControllerTransform());
    // The name is stored without looking at the result of Play.
    curMusicName = musicName;
}

void AudioMgr::PlaySound(const std::string& soundName) {
    if (!ControllerThere()) return;
    AudioController::Play(soundName, ControllerTransform());
}

void AudioMgr::SetMusicVolume(float volume) {
    if (engine::AudioCategory* c = Category(kMusic)) c->SetVolume(volume);
}

float AudioMgr::GetMusicVolume() const {
    const engine::AudioCategory* c = Category(kMusic);
    // A missing category reads as 0, which a caller cannot tell from a volume set to 0.
    return c ? c->Volume() : 0.f;
}

void AudioMgr::SetSoundVolume(float volume) {
    if (engine::AudioCategory* c = Category(kSound)) c->SetVolume(volume);
}

float AudioMgr::GetSoundVolume() const {
    const engine::AudioCategory* c = Category(kSound);
    return c ? c->Volume() : 0.f;
}

void AudioMgr::PauseSound() { AudioController::PauseCategory(kSound); }
void AudioMgr::UnpauseSound() { AudioController::UnpauseCategory(kSound); }
void AudioMgr::StopSound(const std::string& SoundName) { AudioController::Stop(SoundName); }
void AudioMgr::StopMusic() { AudioController::StopMusic(); }
void AudioMgr::PauseMusic() { AudioController::PauseMusic(); }
void AudioMgr::UnpauseMusic() { AudioController::UnpauseMusic(); }
void AudioMgr::StopAll() { AudioController::StopAll(); }
void AudioMgr::PauseAll() { AudioController::PauseAll(); }
void AudioMgr::UnpauseAll() { AudioController::UnpauseAll(); }
