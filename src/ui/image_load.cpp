/*
 * Builds a lookup of sprites by name from a list and serves it through one registered instance,
 * held in a function-local static Ref. Init has to run after SpriteList is filled, and again after
 * the list changes, since lookups read only SpriteDic.
 */
#include "ui/image_load.h"

#include "engine/asset/sprite.h"
#include "engine/core/ref.h"
#include "engine/log/log.h"

namespace UIUtil {
namespace {
engine::Ref<ImageLoad>& InstanceRef() {
    static engine::Ref<ImageLoad> instance;
    return instance;
}
}  // namespace

ImageLoad* ImageLoad::GetInstance() {
    ImageLoad* i = InstanceRef().Get();
    if (!i) engine::Log::Error("ImageLoad Instance null");
    return i;
}

void ImageLoad::SetInstance(ImageLoad* instance) { InstanceRef() = engine::Ref<ImageLoad>(instance); }

void ImageLoad::OnDestroy() {
    // Another instance may have been registered in the meantime, so the slot is cleared only when
    // it still holds this one.
    if (InstanceRef().Get() == this) InstanceRef() = {};
}

void ImageLoad::Init() {
    SpriteDic.clear();
    if (SpriteList.empty()) engine::Log::Error("ImageLoad未加载！");
    std::string lastName;
    for (const auto& sprite : SpriteList) {
        if (!sprite) {
            engine::Log::Error(
                "<color=#ff0000>there are some empty images, please refresh atlas</color> (美术工具->刷新图集)");
            engine::Log::Error("###Last spriteName is : " + lastName);
            continue;
        }
        const std::string& name = sprite->Name();
        if (SpriteDic.count(name)) {
            engine::Log::Error("there are muti sprite named \"" + name + "\".");
            continue;
        }
        SpriteDic.emplace(name, sprite);
        // Moves on only for sprites that entered the table: for A, empty, A, B the gap is reported
        // after A, the second A is skipped and B becomes the last name.
        lastName = name;
    }
}

std::shared_ptr<const engine::Sprite> ImageLoad::GetSprite(const std::string& spriteName) const {
    auto it = SpriteDic.find(spriteName);
    return it == SpriteDic.end() ? nullptr : it->second;
}

std::shared_ptr<const engine::Sprite> ImageLoad::NewSprite(const std::string& spriteName) {
    ImageLoad* i = InstanceRef().Get();
    if (!i) {
        engine::Log::Error("ImageLoad未实例！");
        return nullptr;
    }
    return i->GetSprite(spriteName);
}

}  // namespace UIUtil
