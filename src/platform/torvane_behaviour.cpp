#include "platform/torvane_behaviour.h"

#include "engine/core/scene_object.h"
#include "platform/platform_info.h"

PlatformInfo* TorvaneBehaviour::GetPlatformInfo() {
    try {
        PlatformInfo::PlaceResource();
    } catch (...) {
        // Whatever the first placement raised is of no concern to the caller.
    }
    engine::SceneObject* holder = engine::SceneObject::Create();
    auto* info = holder->AddComponent<PlatformInfo>();
    info->Awake();
    return info;
}
