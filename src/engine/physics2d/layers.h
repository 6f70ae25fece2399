#pragma once
// Layers and tags of the project: 32 named layers, the tag list and the layer collision matrix,
// read from the project settings file of the content. Layer masks are bit sets of layers.
//
// The file is the built-in resource "Config/ProjectSettings" (Resources/Config/
// ProjectSettings.json in the content source), read the first time layers or tags are asked
// for. A broken file is logged and the built-in settings are used; no file means the built-in
// settings as well. Load replaces what was read.
//
// Project settings file (JSON):
//   {"tags": ["Rabbit", "Radish"],
//    "layers": {"8": "Ground", "9": "Rabbit"},
//    "ignoreCollisions": [["Rabbit", "Radish"]]}
// Layers 0, 1, 2, 4 and 5 are "Default", "TransparentFX", "Ignore Raycast", "Water" and "UI"
// unless the file names them otherwise; the tags "Untagged", "Respawn", "Finish",
// "EditorOnly", "MainCamera", "Player" and "GameController" always exist. Every pair of layers
// collides unless listed under "ignoreCollisions".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/content_issue.h"

namespace engine {

class Layers {
public:
    static constexpr const char* kSettingsResource = "Config/ProjectSettings";
    static constexpr int kCount = 32;
    static constexpr int kIgnoreRaycast = 2;
    // Every layer but "Ignore Raycast": what casts look at unless given a mask.
    static constexpr std::int32_t kDefaultRaycastLayers = ~(1 << kIgnoreRaycast);

    // Replaces the settings by the file's; on a broken file the settings stay as they were and
    // false is returned with the problems in `issues`.
    static bool Load(std::string_view text, std::vector<ContentIssue>& issues);
    // Whether Load would take the file (the packer checks the content's file with it).
    static bool Check(std::string_view text, std::vector<ContentIssue>& issues);
    // Forgets what was read or loaded: the next question reads the content's file again (or
    // gives the built-in layers and tags, every pair colliding, when there is none).
    static void Reset();

    // -1 for a name no layer has.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed or out-of-range layer.
    static const std::string& LayerToName(int layer);
    // The mask of the named layers; unknown names add nothing.
    static std::int32_t GetMask(const std::vector<std::string>& names);

    static bool IsTag(std::string_view tag);
    static const std::vector<std::string>& Tags();

    static bool GetIgnoreLayerCollision(int a, int b);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool Collide(int a, int b) { return !GetIgnoreLayerCollision(a, b); }
};

}  // namespace engine
