#pragma once
// AssetLocator: how an asset finds the assets it refers to by content path (a template's
// sprite, a material's texture). The engine does not know where bundles live; the bundle
// loader installs itself here.

#include <functional>
#include <memory>
#include <string>

#include "engine/asset/asset_kind.h"

namespace engine {

class Asset;

class AssetLocator {
public:
    using Finder = std::function<std::shared_ptr<Asset>(const std::string& assetPath, AssetKind kind)>;

    static void Set(Finder finder);
    static void Reset();
    // Null when no finder is installed or it finds nothing (the finder logs why).
    static std::shared_ptr<Asset> Find(const std::string& assetPath, AssetKind kind);
};

}  // namespace engine
