#pragma once
// A reference from one content file to an asset by content path ("UI/Icons/rabbit.png"; an
// entry name alone means the same bundle). Reading the file notes it; whoever loads the file
// finds the asset and fills it in.

#include <memory>
#include <string>

#include "engine/asset/asset_kind.h"

namespace engine {

class Asset;

struct AssetRef {
    std::string path;
    AssetKind kind = AssetKind::Any;
    std::string pointer;  // where in the file (JSON pointer)
    std::shared_ptr<Asset> asset;
};

}  // namespace engine
