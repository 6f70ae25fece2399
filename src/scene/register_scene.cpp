// The scene view and audio pieces: the audio facade, and the two camera controllers that
// scene files hold.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "scene/audio_mgr.h"
#include "scene/main_scene_mgr.h"
#include "scene/scene_mgr.h"

#include <utility>
#include <vector>

// Binds three component classes to scripts inside one Registrar lambda. AudioMgr and SceneMgr have
// a static Instance property through which scripts can reach them, while MainSceneMgr registers
// only content fields besides its base. SceneMgr mixes directly bound members, getter-only
// properties and Transform references wrapped in a getter and setter, so what a script can change
// depends on how each name is bound.
TORVANE_REGISTER_FILE();

namespace {

const engine::Registrar kRegistration([] {
    using engine::ComponentClass;
    // The quoted names are the ones registered for scripts, so a C++ member can be renamed without
    // touching scripts as long as its string stays the same.
    ComponentClass<AudioMgr>("AudioMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &AudioMgr::Instance)
        .Field("curMusicName", &AudioMgr::curMusicName)
        .Method("PlayMusic", &AudioMgr::PlayMusic)
        .Method("PlaySound", &AudioMgr::PlaySound)
        .Method("SetMusicVolume", &AudioMgr::SetMusicVolume)
        .Method("GetMusicVolume", &AudioMgr::GetMusicVolume)
        .Method("SetSoundVolume", &AudioMgr::SetSoundVolume)
        .Method("GetSoundVolume", &AudioMgr::GetSoundVolume)
        .Method("PauseSound", &AudioMgr::PauseSound)
        .Method("UnpauseSound", &AudioMgr::UnpauseSound)
        .Method("StopSound", &AudioMgr::StopSound)
        .Method("StopMusic", &AudioMgr::StopMusic)
        .Method("PauseMusic", &AudioMgr::PauseMusic)
        .Method("UnpauseMusic", &AudioMgr::UnpauseMusic)
        .Method("StopAll", &AudioMgr::StopAll)
        .Method("PauseAll", &AudioMgr::PauseAll)
        .Method("UnpauseAll", &AudioMgr::UnpauseAll);

    using engine::Transform;
    // Transforms are held by reference (a destroyed one reads as nil); scripts see them plainly.
    const auto transform = [](engine::Ref<Transform> SceneMgr::*member) {
        // Both closures hold the member pointer by value, so they stay usable after this lambda
        // returns. The getter unwraps the Ref to a plain pointer, and the setter assigns the
        // script's pointer back into the Ref.
        return std::make_pair([member](const SceneMgr& m) { return (m.*member).Get(); },
                              [member](SceneMgr& m, Transform* t) { m.*member = t; });
    };
    const auto camera = transform(&SceneMgr::CameraTran);
    const auto focus = transform(&SceneMgr::focusTarget);
    // TargetTran, BackPos and isFollow have a getter only; SceneMgr changes them itself on a tap,
    // in SetInitPos and when a focus glide ends. CurPos is bound as the member, and a non-zero
    // value there starts the same glide as a drag unless the camera is following.
    ComponentClass<SceneMgr>("SceneMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &SceneMgr::Instance)
        .ContentField("CameraTran", &SceneMgr::CameraTran)
        .Property("CameraTran", camera.first, camera.second)
        .Property("TargetTran", [](const SceneMgr& m) { return m.TargetTran.Get(); })
        .Field("CurPos", &SceneMgr::CurPos)
        .Property("BackPos", [](const SceneMgr& m) { return m.BackPos; })
        .Field("xMin", &SceneMgr::xMin)
        .Field("xMax", &SceneMgr::xMax)
        .Field("yMin", &SceneMgr::yMin)
        .Field("yMax", &SceneMgr::yMax)
        .Field("SpeedSwipe", &SceneMgr::SpeedSwipe)
        .ContentField("focusTarget", &SceneMgr::focusTarget)
        .Property("focusTarget", focus.first, focus.second)
        .Property("isFollow", [](const SceneMgr& m) { return m.isFollow; })
        .Method("removeDrag", &SceneMgr::removeDrag)
        .Method("addDrag", &SceneMgr::addDrag)
        .Method("SetInitPos", &SceneMgr::SetInitPos)
        .Method("IsInRectArea", [](SceneMgr&, const std::vector<engine::Vector3>& rect, engine::Vector3 pos) {
            // The C++ function is static, so this wrapper takes an instance it ignores in order to
            // be registered as a method.
            return SceneMgr::IsInRectArea(rect, pos);
        });

    ComponentClass<MainSceneMgr>("MainSceneMgr")
        .Base<engine::Component>()
        .ContentField("CameraTran", &MainSceneMgr::CameraTran)
        .ContentField("IsOpenDray", &MainSceneMgr::IsOpenDray)
        .ContentField("CameraRect", &MainSceneMgr::CameraRect)
        .ContentField("SpeedSwipe", &MainSceneMgr::SpeedSwipe)
        .ContentField("SpeedPinch", &MainSceneMgr::SpeedPinch);
});

}  // namespace
