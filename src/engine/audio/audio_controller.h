#pragma once
// The audio library: named audio items in volume categories, on the audio output.
//
// The controller is an object of the content (a template placed by the game, usually in its
// first scene) laid out as
//   AudioController                 (AudioController)
//     Music                         (AudioCategory, music: true)
//       menu_theme                  (AudioItem: clip, loop)
//     Sound                         (AudioCategory)
//       click                       (AudioItem: clip)
// Items and categories are named after their objects unless they give a name of their own.
// The controller is kept across scene loads; a second one made while it lives removes itself,
// so a scene holding it can be entered again.
//
// Items of a music category play on the output's music stream, one at a time (the library's
// music: a new one replaces it); the others play as voices, any number at once. What plays is
// at the item's volume times its category's; changing a category's volume changes what plays.
// An item attached to a transform stops when that transform's object goes.
//
// Everything here is static and does nothing (playing answers false) while there is no
// controller; DoesInstanceExist asks without making one. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_output.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class AudioClip;
class Transform;

class AudioCategory : public Component {
public:
    std::string categoryName;  // empty: the object's name
    float volume = 1;
    bool music = false;  // its items play on the music stream

    const std::string& Name() const;
    float Volume() const { return volume; }
    // Clamped to 0..1; what plays of this category follows at once.
    void SetVolume(float v);
    bool Paused() const { return paused_; }

private:
    friend class AudioController;
    bool paused_ = false;
};

class AudioItem : public Component {
public:
    std::string itemName;  // empty: the object's name
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;

    const std::string& Name() const;
    // The category it is filed under (its nearest AudioCategory above), or null.
    AudioCategory* Category() const;
};

class AudioController : public Component {
public:
    static bool DoesInstanceExist();
    // The live controller, or null (never made here).
    static AudioController* Instance();

    // Plays the item `name`, attached to `parent` (null: not attached). False when there is no
    // controller, no such item, or the output could not play it (each logged).
    static bool Play(const std::string& name, Transform* parent = nullptr);
    // Stops every playing copy of the item.
    static void Stop(const std::string& name);
    static bool IsPlaying(const std::string& name);

    static AudioCategory* GetCategory(const std::string& name);
    static AudioItem* GetItem(const std::string& name);
    static void PauseCategory(const std::string& name);
    static void UnpauseCategory(const std::string& name);

    // The music stream: the item playing on it, if any.
    static std::string CurrentMusic();
    static void StopMusic();
    static void PauseMusic();
    static void UnpauseMusic();

    static void StopAll();
    static void PauseAll();
    static void UnpauseAll();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Playing {
        std::string item;
        Ref<AudioCategory> category;
        VoiceId voice = 0;  // 0: on the music stream
        bool attached = false;
        Ref<Transform> parent;
    };
    friend class AudioCategory;
    void ApplyVolumes(const AudioCategory* category);
    void ApplyMusicVolume();
    static float LevelOf(const AudioItem& item);

    std::vector<Playing> playing_;
    std::string music_;  // the item on the music stream
    Ref<AudioItem> musicItem_;
    bool allPaused_ = false;
    bool musicPaused_ = false;
};

}  // namespace engine
