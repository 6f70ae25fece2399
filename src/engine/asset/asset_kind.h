#pragma once
// The kinds of asset a bundle entry can be loaded as. An entry has a natural kind from its file
// name (what it is loaded as when no type is asked for); some entries can also be loaded as
// another kind: every entry as a text asset (its bytes), a picture as a sprite covering it.
//
//   .prefab -> Prefab     .scene -> SceneAsset    .png .jpg .jpeg .bmp .tga -> Texture2D
//   .sprite -> Sprite     .wav .ogg .mp3 -> AudioClip   .mat -> Material   .anim -> AnimationData
//   .controller -> AnimatorController   .overrideController -> AnimatorOverrideController
//   "assetbundlemanifest" -> BundleManifest         anything else -> TextAsset

#include <optional>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace engine {

class Object;

enum class AssetKind {
    Any,
    TextAsset,
    Texture2D,
    Sprite,
    AudioClip,
    Material,
    AnimationData,
    Prefab,
    SceneAsset,
    BundleManifest,
    AnimatorController,
    AnimatorOverrideController
};

const char* AssetKindName(AssetKind kind);
AssetKind NaturalKind(std::string_view entryName);
bool CanLoadAs(AssetKind natural, AssetKind wanted);

// The kind of an asset class (each declares `static constexpr AssetKind kKind`); the plain
// engine object and the asset base mean "whatever the entry is".
template <typename T>
constexpr AssetKind KindOf() {
    if constexpr (std::is_same_v<T, Object>) {
        return AssetKind::Any;
    } else {
        return T::kKind;
    }
}

// The kind of a run-time type (Object, Asset or one of the asset classes; SceneObject means its
// template, a Prefab); nullopt otherwise.
std::optional<AssetKind> KindOfType(std::type_index type);

}  // namespace engine
