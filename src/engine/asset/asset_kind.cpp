/*
 * Maps between the ways an asset kind is expressed: the enum value, its display name, the file
 * name of a bundle entry and the C++ class. NaturalKind decides what an entry is from its name
 * alone, without looking at its bytes, and CanLoadAs then tells whether a requested kind can be
 * served from it. KindOfType turns a requested class into such a kind. The functions keep no
 * state, but a new kind has to be added to each mapping that should know it.
 */
#include "engine/asset/asset_kind.h"

#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/audio_clip.h"
#include "engine/asset/material.h"
#include "engine/asset/prefab.h"
#include "engine/asset/scene_asset.h"
#include "engine/asset/sprite.h"
#include "engine/asset/text_asset.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/scene_object.h"

#include <string>

namespace engine {

// The switch has no default, so that compilers can warn about an enumerator without a case. The
// "?" after it covers values outside the enum.
const char* AssetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Any: return "Object";
        case AssetKind::TextAsset: return "TextAsset";
        case AssetKind::Texture2D: return "Texture2D";
        case AssetKind::Sprite: return "Sprite";
        case AssetKind::AudioClip: return "AudioClip";
        case AssetKind::Material: return "Material";
        case AssetKind::AnimationData: return "AnimationData";
        case AssetKind::Prefab: return "Prefab";
        case AssetKind::SceneAsset: return "SceneAsset";
        case AssetKind::BundleManifest: return "AssetBundleManifest";
        case AssetKind::AnimatorController: return "AnimatorController";
        case AssetKind::AnimatorOverrideController: return "AnimatorOverrideController";
    }
    return "?";
}

AssetKind NaturalKind(std::string_view entryName) {
    // This name has no extension and would otherwise end up as a text asset. The match is exact,
    // including case.
    if (entryName == "assetbundlemanifest") return AssetKind::BundleManifest;
    const auto dot = entryName.rfind('.');
    if (dot == std::string_view::npos) return AssetKind::TextAsset;
    std::string ext(entryName.substr(dot + 1));
    // Lowercases ASCII letters by hand, so the result does not depend on the locale: "Icon.PNG"
    // gives "png" and a Texture2D. The extensions compared below must therefore be written in
    // lowercase.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "prefab") return AssetKind::Prefab;
    if (ext == "scene") return AssetKind::SceneAsset;
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "tga") return AssetKind::Texture2D;
    if (ext == "sprite") return AssetKind::Sprite;
    if (ext == "wav" || ext == "ogg" || ext == "mp3") return AssetKind::AudioClip;
    if (ext == "mat") return AssetKind::Material;
    if (ext == "anim") return AssetKind::AnimationData;
    if (ext == "controller") return AssetKind::AnimatorController;
    if (ext == "overridecontroller") return AssetKind::AnimatorOverrideController;
    return AssetKind::TextAsset;
}

// The relation goes one way: a Texture2D entry can be loaded as a Sprite, but a Sprite entry
// cannot be loaded as a Texture2D.
bool CanLoadAs(AssetKind natural, AssetKind wanted) {
    if (wanted == AssetKind::Any || wanted == natural || wanted == AssetKind::TextAsset) return true;
    return wanted == AssetKind::Sprite && natural == AssetKind::Texture2D;
}

// type_index compares exact types, so a class derived from one of these gives nullopt unless it
// has its own line.
std::optional<AssetKind> KindOfType(std::type_index type) {
    if (type == typeid(Object) || type == typeid(Asset)) return AssetKind::Any;
    if (type == typeid(TextAsset)) return AssetKind::TextAsset;
    if (type == typeid(Texture2D)) return AssetKind::Texture2D;
    if (type == typeid(Sprite)) return AssetKind::Sprite;
    if (type == typeid(AudioClip)) return AssetKind::AudioClip;
    if (type == typeid(Material)) return AssetKind::Material;
    if (type == typeid(AnimationData)) return AssetKind::AnimationData;
    // A scene object asked for from a bundle is its template, as a typed load of one gives.
    if (type == typeid(Prefab) || type == typeid(SceneObject)) return AssetKind::Prefab;
    if (type == typeid(SceneAsset)) return AssetKind::SceneAsset;
    if (type == typeid(AssetBundleManifest)) return AssetKind::BundleManifest;
    if (type == typeid(AnimatorController)) return AssetKind::AnimatorController;
    if (type == typeid(AnimatorOverrideController)) return AssetKind::AnimatorOverrideController;
    return std::nullopt;
}

}  // namespace engine
