#pragma once
// An audio library controller laid out as content places it: "AudioController" with the
// categories "Music" (items "menu", "battle", looping) and "Sound" (items "click", "coin"),
// each item with a clip named after it, for tests on the silent output.

#include <memory>
#include <string>

#include "engine/asset/audio_clip.h"
#include "engine/audio/audio_controller.h"
#include "engine/audio/silent_audio.h"
#include "engine/core/scene_object.h"

namespace testsupport {

inline engine::AudioItem* AddAudioItem(engine::SceneObject* category, const std::string& name, bool loop = false) {
    engine::SceneObject* o = engine::SceneObject::Create(name, category);
    auto* item = o->AddComponent<engine::AudioItem>();
    auto clip = std::make_shared<engine::AudioClip>();
    clip->SetName(name + ".ogg");
    item->clip = clip;
    item->loop = loop;
    return item;
}

inline engine::AudioController* MakeAudioController() {
    engine::SceneObject* root = engine::SceneObject::Create("AudioController");
    root->SetActive(false);  // awake once the whole tree is there
    auto* controller = root->AddComponent<engine::AudioController>();
    engine::SceneObject* music = engine::SceneObject::Create("Music", root);
    music->AddComponent<engine::AudioCategory>()->music = true;
    AddAudioItem(music, "menu", true);
    AddAudioItem(music, "battle", true);
    engine::SceneObject* sound = engine::SceneObject::Create("Sound", root);
    sound->AddComponent<engine::AudioCategory>();
    AddAudioItem(sound, "click");
    AddAudioItem(sound, "coin");
    root->SetActive(true);
    return controller;
}

// The silent output, emptied.
inline engine::SilentAudio& FreshSilentAudio() {
    engine::Audio::SetOutput(nullptr);
    engine::Audio::Silent().Reset();
    return engine::Audio::Silent();
}

// The clip on the music stream ("" for none).
inline std::string MusicClip() {
    const auto& clip = engine::Audio::Silent().Music();
    return clip ? clip->Name() : std::string();
}

}  // namespace testsupport
