#include "engine/asset/asset_locator.h"

#include "engine/core/process_reset.h"

namespace engine {

namespace {
AssetLocator::Finder& Current() {
    static AssetLocator::Finder finder;
    return finder;
}
}  // namespace

void AssetLocator::Set(Finder finder) { Current() = std::move(finder); }
void AssetLocator::Reset() { Current() = nullptr; }

std::shared_ptr<Asset> AssetLocator::Find(const std::string& assetPath, AssetKind kind) {
    // A copy: the finder may load bundles whose assets install or reset the locator.
    Finder finder = Current();
    return finder ? finder(assetPath, kind) : nullptr;
}

}  // namespace engine

namespace {
const engine::ProcessReset kAssetLocatorReset{&engine::AssetLocator::Reset};
}  // namespace
