/*
 * Plays named items through the current audio output and keeps a record of what plays. The static
 * calls act on the one controller held in gController: Play finds the item below that controller's
 * object, starts it as music or as a voice, and adds a Playing entry that the stop, pause and
 * volume calls later walk. An entry with voice 0 stands for the music stream, so such an entry
 * must never be added for a voice that failed. Update drops entries that ended or lost their
 * transform. Pauses are remembered in flags for everything, the music and each category, so items
 * started later begin held.
 */
#include "engine/audio/audio_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"

namespace engine {
namespace {

Ref<AudioController> gController;

void ResetController() { gController.Reset(); }
const ProcessReset kAudioControllerReset{&ResetController};

// NaN is tested first because std::clamp would hand it back unchanged. 1.5 gives 1, -0.2 gives 0
// and NaN gives 0.
float UnitLevel(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

AudioOutput& Output() { return Audio::Output(); }

}  // namespace

// --- categories and items ----------------------------------------------------------------

const std::string& AudioCategory::Name() const { return categoryName.empty() ? Owner()->Name() : categoryName; }

// The new level is stored before ApplyVolumes runs, since LevelOf reads it from the category. With
// no controller it is only stored.
void AudioCategory::SetVolume(float v) {
    volume = UnitLevel(v);
    if (AudioController* c = AudioController::Instance()) c->ApplyVolumes(this);
}

const std::string& AudioItem::Name() const { return itemName.empty() ? Owner()->Name() : itemName; }

AudioCategory* AudioItem::Category() const { return Owner()->GetComponentInParent<AudioCategory>(); }

// --- the controller ----------------------------------------------------------------------

bool AudioController::DoesInstanceExist() { return static_cast<bool>(gController); }

AudioController* AudioController::Instance() { return gController.Get(); }

void AudioController::Awake() {
    if (gController && gController.Get() != this) {
        // The kept controller goes on; this copy came with a scene entered again.
        Destroy(Owner());
        // Leaving before the assignment keeps gController on the first controller, which is also
        // how OnDestroy tells the copy apart.
        return;
    }
    gController = this;
    DontDestroyOnLoad(Owner());
}

// A copy that removes itself must not silence the kept controller, hence the identity test.
// StopAll comes before the reset because it reaches its list through gController.
void AudioController::OnDestroy() {
    if (gController.Get() != this) return;
    StopAll();
    gController.Reset();
}

void AudioController::Update() {
    // Voices that finished, and attached ones whose object went.
    std::erase_if(playing_, [](const Playing& p) {
        // The music entry has no voice to ask about; it is judged further down.
        if (p.voice == 0) return false;
        // The attached flag tells a parent that went away from one that was never given, as both
        // read as null here.
        if (p.attached && !p.parent) {
            Output().StopVoice(p.voice);
            return true;
        }
        return !Output().VoicePlaying(p.voice);
    });
    // MusicPlaying is also false while paused, so every kind of pause has to be ruled out before
    // silence is taken as the end of the track.
    const bool musicHeld =
        allPaused_ || musicPaused_ || (musicItem_ && musicItem_->Category() && musicItem_->Category()->Paused());
    bool musicGone = !music_.empty() && !musicHeld && !Output().MusicPlaying();  // ended, it did not loop
    for (const Playing& p : playing_)
        if (p.voice == 0 && p.attached && !p.parent) musicGone = true;
    // StopMusic erases from playing_, so it is called only after the loop over that list is over.
    if (musicGone) StopMusic();
}

// An item at 0.5 in a category at 0.4 plays at 0.2; without a category it plays at 0.5.
float AudioController::LevelOf(const AudioItem& item) {
    const AudioCategory* category = item.Category();
    return UnitLevel(item.volume) * (category ? category->volume : 1.f);
}

// Searches afresh on each call. When two items share a name, the first one found wins.
AudioItem* AudioController::GetItem(const std::string& name) {
    if (!gController) return nullptr;
    for (AudioItem* item : gController->Owner()->GetComponentsInChildren<AudioItem>(true))
        if (item->Name() == name) return item;
    return nullptr;
}

AudioCategory* AudioController::GetCategory(const std::string& name) {
    if (!gController) return nullptr;
    for (AudioCategory* c : gController->Owner()->GetComponentsInChildren<AudioCategory>(true))
        if (c->Name() == name) return c;
    return nullptr;
}

bool AudioController::Play(const std::string& name, Transform* parent) {
    AudioController* self = gController.Get();
    if (!self) return false;
    AudioItem* item = GetItem(name);
    if (!item) {
        Log::Warning("audio: no item \"" + name + "\"");
        return false;
    }
    if (!item->clip) {
        Log::Warning("audio: the item \"" + name + "\" has no clip");
        return false;
    }
    AudioCategory* category = item->Category();
    Playing p{name, Ref<AudioCategory>(category), 0, parent != nullptr, Ref<Transform>(parent)};
    if (category && category->music) {
        // The old music entry goes before the new one is added, so at most one entry has voice 0.
        std::erase_if(self->playing_, [](const Playing& q) { return q.voice == 0; });
        Output().PlayMusic(item->clip, item->loop);
        self->music_ = name;
        self->musicItem_ = item;
        // Needs musicItem_ set just above, since the level is worked out from it.
        self->ApplyMusicVolume();
        // New music drops a pause made with PauseMusic, but a pause of everything or of the
        // category still holds it.
        self->musicPaused_ = false;
        if (self->allPaused_ || category->paused_) Output().PauseMusic();
    } else {
        p.voice = Output().StartVoice(item->clip, LevelOf(*item), item->loop);
        // Returning before the push matters: an entry left with voice 0 would be taken for the
        // music.
        if (p.voice == 0) {
            Log::Warning("audio: \"" + name + "\" could not start");
            return false;
        }
        // Held voices are started and then paused, so that unpausing finds them in the list and
        // lets them go on.
        if (self->allPaused_ || (category && category->paused_)) Output().PauseVoice(p.voice, true);
    }
    self->playing_.push_back(std::move(p));
    return true;
}

void AudioController::Stop(const std::string& name) {
    AudioController* self = gController.Get();
    if (!self) return;
    if (self->music_ == name) StopMusic();
    std::erase_if(self->playing_, [&](const Playing& p) {
        if (p.item != name || p.voice == 0) return false;
        Output().StopVoice(p.voice);
        return true;
    });
}

// Music counts by its name, not by the output's state, so paused music still answers true, as a
// paused voice does.
bool AudioController::IsPlaying(const std::string& name) {
    AudioController* self = gController.Get();
    if (!self) return false;
    for (const Playing& p : self->playing_)
        if (p.item == name && (p.voice == 0 ? self->music_ == name : Output().VoicePlaying(p.voice))) return true;
    return false;
}

// The flag is set even when nothing of the category plays, so that Play holds what starts later.
void AudioController::PauseCategory(const std::string& name) {
    AudioCategory* category = GetCategory(name);
    if (!category) return;
    category->paused_ = true;
    for (const Playing& p : gController->playing_) {
        if (p.category.Get() != category) continue;
        if (p.voice) Output().PauseVoice(p.voice, true);
        else Output().PauseMusic();
    }
}

void AudioController::UnpauseCategory(const std::string& name) {
    AudioCategory* category = GetCategory(name);
    if (!category) return;
    category->paused_ = false;
    // The category's own flag is already cleared, so UnpauseAll will release these entries; until
    // then they stay held.
    if (gController->allPaused_) return;
    for (const Playing& p : gController->playing_) {
        if (p.category.Get() != category) continue;
        // Music paused on its own with PauseMusic stays paused when its category is released.
        if (p.voice) Output().PauseVoice(p.voice, false);
        else if (!gController->musicPaused_) Output().ResumeMusic();
    }
}

std::string AudioController::CurrentMusic() { return gController ? gController->music_ : std::string(); }

// Clearing music_ also keeps Update from seeing the silent stream as a track that ended.
void AudioController::StopMusic() {
    if (!gController) return;
    Output().StopMusic();
    gController->music_.clear();
    gController->musicItem_.Reset();
    std::erase_if(gController->playing_, [](const Playing& p) { return p.voice == 0; });
}

void AudioController::PauseMusic() {
    if (!gController) return;
    gController->musicPaused_ = true;
    Output().PauseMusic();
}

void AudioController::UnpauseMusic() {
    if (!gController) return;
    gController->musicPaused_ = false;
    Output().ResumeMusic();
}

// StopMusic removes the voice 0 entry first, so the loop meets only real voices.
void AudioController::StopAll() {
    if (!gController) return;
    StopMusic();
    for (const Playing& p : gController->playing_) Output().StopVoice(p.voice);
    gController->playing_.clear();
}

void AudioController::PauseAll() {
    if (!gController) return;
    gController->allPaused_ = true;
    Output().PauseMusic();
    for (const Playing& p : gController->playing_)
        if (p.voice) Output().PauseVoice(p.voice, true);
}

// Releases more than PauseAll held: pauses of single categories and of the music end too, even
// those made earlier.
void AudioController::UnpauseAll() {
    if (!gController) return;
    gController->allPaused_ = false;
    gController->musicPaused_ = false;
    for (AudioCategory* c : gController->Owner()->GetComponentsInChildren<AudioCategory>(true)) c->paused_ = false;
    Output().ResumeMusic();
    for (const Playing& p : gController->playing_)
        if (p.voice) Output().PauseVoice(p.voice, false);
}

void AudioController::ApplyMusicVolume() {
    if (musicItem_) Output().SetMusicVolume(LevelOf(*musicItem_));
}

// Entries keep the item's name, not its level, so the item is looked up again. If it is gone, the
// voice keeps the volume it had.
void AudioController::ApplyVolumes(const AudioCategory* category) {
    for (const Playing& p : playing_) {
        if (p.category.Get() != category) continue;
        if (p.voice == 0) {
            ApplyMusicVolume();
        } else if (AudioItem* item = GetItem(p.item)) {
            Output().SetVoiceVolume(p.voice, LevelOf(*item));
        }
    }
}

}  // namespace engine
