#pragma once
// TextAsset: an entry's bytes, also readable as text (the script manifest, JSON, data files).

#include <cstdint>
#include <span>
#include <string>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"

namespace engine {

class TextAsset : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::TextAsset;

    explicit TextAsset(std::string bytes = {}) : bytes_(std::move(bytes)) {}
    const std::string& Text() const { return bytes_; }
    std::span<const std::uint8_t> Bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
    }

private:
    std::string bytes_;
};

}  // namespace engine
