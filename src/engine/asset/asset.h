#pragma once
// Asset: the base of everything loaded out of a bundle (texts, templates, pictures, sounds,
// materials, animation data, the bundle manifest). An asset is shared: a bundle keeps what it
// decoded, and every later request for the same entry and type gets the same object.

#include <memory>
#include <string>

#include "engine/core/object.h"

namespace engine {

// Assets are always held by shared pointers; scripts see them as plain references, so a
// binding that keeps one (an override set given a clip) takes its shared pointer back here.
class Asset : public Object, public std::enable_shared_from_this<Asset> {
public:
    // The entry's file name without its extension ("PlatformInfo" for PlatformInfo.prefab).
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The content path the asset was first loaded by ("GameInfo/PlatformInfo.prefab"); empty
    // for assets made in code. Written back where a template refers to the asset.
    const std::string& AssetPath() const { return assetPath_; }
    void SetAssetPath(std::string path) { assetPath_ = std::move(path); }

private:
    std::string name_;
    std::string assetPath_;
};

}  // namespace engine
