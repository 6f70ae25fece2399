// The audio library's pieces as templates hold them and scripts see them.
#include "engine/asset/audio_clip.h"
#include "engine/audio/audio_controller.h"
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// The volume goes through its getter and setter, so a written value is clamped and reaches what
// already plays; binding the member directly would skip both. The name property is the resolved
// one, with the object's name standing in for an empty categoryName.
const Registrar kRegistration([] {
    ComponentClass<AudioCategory>("AudioCategory")
        .Base<Component>()
        .Field("categoryName", &AudioCategory::categoryName)
        .Field("volume", &AudioCategory::Volume, &AudioCategory::SetVolume)
        .Field("music", &AudioCategory::music)
        .Property("name", &AudioCategory::Name)
        .Property("paused", &AudioCategory::Paused);
    // The clip is given twice: as a content field on the shared pointer, and as a property that
    // yields the bare pointer while the item keeps its share. The volume here is a plain member,
    // so writing it does not itself adjust a playing voice.
    ComponentClass<AudioItem>("AudioItem")
        .Base<Component>()
        .Field("itemName", &AudioItem::itemName)
        .ContentField("clip", &AudioItem::clip)
        .Property("clip", [](const AudioItem& i) { return i.clip.get(); })
        .Field("loop", &AudioItem::loop)
        .Field("volume", &AudioItem::volume)
        .Property("name", &AudioItem::Name);
    // Play is given twice because a function pointer carries no default arguments; the lambda
    // supplies the form without a parent.
    ComponentClass<AudioController>("AudioController")
        .Base<Component>()
        .Function("DoesInstanceExist", &AudioController::DoesInstanceExist)
        .StaticProperty("Instance", &AudioController::Instance)
        .Function("Play", [](const std::string& name) { return AudioController::Play(name); })
        .Function("Play", &AudioController::Play)
        .Function("Stop", &AudioController::Stop)
        .Function("IsPlaying", &AudioController::IsPlaying)
        .Function("GetCategory", &AudioController::GetCategory)
        .Function("PauseCategory", &AudioController::PauseCategory)
        .Function("UnpauseCategory", &AudioController::UnpauseCategory)
        .StaticProperty("currentMusic", &AudioController::CurrentMusic)
        .Function("StopMusic", &AudioController::StopMusic)
        .Function("PauseMusic", &AudioController::PauseMusic)
        .Function("UnpauseMusic", &AudioController::UnpauseMusic)
        .Function("StopAll", &AudioController::StopAll)
        .Function("PauseAll", &AudioController::PauseAll)
        .Function("UnpauseAll", &AudioController::UnpauseAll);
});

}  // namespace
}  // namespace engine
