// The scene view and audio pieces: the audio facade, and the two camera controllers that
// scene files hold.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "scene/audio_mgr.h"

TORVANE_REGISTER_FILE();

namespace {

const engine::Registrar kRegistration([] {
    using engine::ComponentClass;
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
});

}  // namespace
