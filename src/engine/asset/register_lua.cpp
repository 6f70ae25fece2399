// Assets as scripts see them: names, texts, sizes, and templates they can place.
#include "engine/asset/animation_data.h"
#include "engine/asset/asset.h"
#include "engine/asset/audio_clip.h"
#include "engine/asset/material.h"
#include "engine/asset/prefab.h"
#include "engine/asset/sprite.h"
#include "engine/asset/text_asset.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"

TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// The constructor of this namespace-scope constant takes the lambda that holds the bindings, so
// nothing in the file has to be called by name.
const Registrar kRegistration([] {
    using lua::Class;
    Class<Asset>("Asset").Base<Object>().Property("name", &Asset::Name).Property("assetPath", &Asset::AssetPath);
    // Both names go through Text(), so `bytes` gives the stored bytes unconverted, just as `text`
    // does.
    Class<TextAsset>("TextAsset").Base<Asset>().Property("text", &TextAsset::Text).Property("bytes", &TextAsset::Text);
    // Two overloads share the name, with and without a parent. They take the prefab by reference,
    // while the Object functions below take a pointer and return null for a null prefab.
    Class<Prefab>("Prefab")
        .Base<Asset>()
        .Method("Instantiate", [](const Prefab& p) { return p.Instantiate(); })
        .Method("Instantiate", [](const Prefab& p, SceneObject* parent) { return p.Instantiate(parent); });
    // Scripts get the size only; writing pixels also needs MarkChanged, and neither is bound here.
    Class<Texture2D>("Texture2D")
        .Base<Asset>()
        .Property("width", &Texture2D::Width)
        .Property("height", &Texture2D::Height);
    Class<Sprite>("Sprite").Base<Asset>();
    Class<AudioClip>("AudioClip").Base<Asset>();
    Class<Material>("Material").Base<Asset>();
    Class<AnimationData>("AnimationData").Base<Asset>();
    // Placing a template: Instantiate(prefab [, parent]).
    Class<Object>()
        .Function("Instantiate", [](const Prefab* p) { return p ? p->Instantiate() : nullptr; })
        .Function("Instantiate",
                  [](const Prefab* p, SceneObject* parent) { return p ? p->Instantiate(parent) : nullptr; });
});

}  // namespace
}  // namespace engine
