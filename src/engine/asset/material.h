#pragma once
// Material: a shader by name and the values of its properties.
//
// Material file (.mat):
//   {"shader": "Sprites/Default",
//    "properties": {"_Cutoff": 0.5, "_Offset": [0, 0, 1, 1], "_Color": {"color": [1, 0.5, 0, 1]},
//                   "_MainTex": {"asset": "UI/atlas.png"}}}
// A number is a float, an array of two to four numbers a vector (missing parts 0), a texture is
// referred to by content path (or by entry name within the same bundle).

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/asset_ref.h"
#include "engine/asset/content_issue.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/color.h"

namespace engine {

class Material : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Material;
    using Vector4 = std::array<float, 4>;

    explicit Material(std::string shader = {}) : shader_(std::move(shader)) {}

    // Null when the text is not a material; problems go to `issues`. Texture references are
    // left in AssetRefs() for the loader to fill.
    static std::shared_ptr<Material> Read(std::string_view text, std::vector<ContentIssue>& issues);

    const std::string& Shader() const { return shader_; }
    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name, float fallback = 0) const;
    Vector4 GetVector(std::string_view name) const;  // zeros when absent
    Color GetColor(std::string_view name) const;     // white when absent
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;

    void SetFloat(std::string name, float v) { properties_[std::move(name)] = v; }
    void SetVector(std::string name, Vector4 v) { properties_[std::move(name)] = v; }
    void SetColor(std::string name, Color c) { properties_[std::move(name)] = c; }
    // A texture set in code (no content path); null clears the property. Setting it again
    // reuses the property's slot.
    void SetTexture(std::string name, std::shared_ptr<Texture2D> texture) {
        auto it = properties_.find(name);
        if (it != properties_.end() && std::holds_alternative<TextureSlot>(it->second)) {
            AssetRef& slot = refs_[static_cast<std::size_t>(std::get<TextureSlot>(it->second).ref)];
            slot.asset = std::move(texture);
            if (!slot.asset) properties_.erase(it);
            return;
        }
        if (!texture) {
            if (it != properties_.end()) properties_.erase(it);
            return;
        }
        refs_.push_back(AssetRef{{}, AssetKind::Texture2D, {}, std::move(texture)});
        properties_[std::move(name)] = TextureSlot{static_cast<int>(refs_.size()) - 1};
    }

    std::vector<AssetRef>& AssetRefs() { return refs_; }

private:
    struct TextureSlot {
        int ref;
    };
    using Value = std::variant<float, Vector4, Color, TextureSlot>;
    const Value* Find(std::string_view name) const;

    std::string shader_;
    std::map<std::string, Value, std::less<>> properties_;
    std::vector<AssetRef> refs_;
};

}  // namespace engine
