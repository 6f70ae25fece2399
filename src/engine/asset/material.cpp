/*
 * Turns the JSON text of a material into a shader name and a table of typed property values, and
 * answers lookups in that table by name and type. Read collects problems as it goes and gives up
 * only when the text does not parse or names no shader; any other fault costs just the entry it is
 * in. Textures take two steps: Read notes the path in refs_ and stores its position as the
 * property's value, and GetTexture follows that position to the asset once there is one.
 */
#include "engine/asset/material.h"

#include "engine/asset/json_lines.h"

#include <algorithm>

namespace engine {

// A returned material can still come with issues, so the caller has to look at both.
std::shared_ptr<Material> Material::Read(std::string_view text, std::vector<ContentIssue>& issues) {
    nlohmann::json j;
    if (!ParseContentJson(text, j, issues)) return nullptr;
    auto shader = j.is_object() ? j.find("shader") : j.end();
    if (shader == j.end() || !shader->is_string()) {
        issues.push_back({"", "a material file is {\"shader\": \"Name\", \"properties\": {...}}"});
        return nullptr;
    }
    auto m = std::make_shared<Material>(shader->get<std::string>());
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "shader" && it.key() != "properties")
            issues.push_back({"/" + JsonPointerToken(it.key()), "unknown key \"" + it.key() + "\""});
    auto props = j.find("properties");
    // "properties" may be left out; the material then has just its shader.
    if (props == j.end()) return m;
    if (!props->is_object()) {
        issues.push_back({"/properties", "\"properties\" expects {\"_Name\": value, ...}"});
        return m;
    }
    for (auto it = props->begin(); it != props->end(); ++it) {
        const std::string at = "/properties/" + JsonPointerToken(it.key());
        const auto& v = it.value();
        if (v.is_number()) {
            m->properties_[it.key()] = v.get<float>();
        } else if (v.is_array() && v.size() >= 2 && v.size() <= 4 &&
                   std::all_of(v.begin(), v.end(), [](const nlohmann::json& x) { return x.is_number(); })) {
            // Two to four numbers are allowed. [1, 2] sets the first two components and leaves the
            // others as Vector4{} made them.
            Vector4 vec{};
            for (std::size_t i = 0; i < v.size(); ++i) vec[i] = v[i].get<float>();
            m->properties_[it.key()] = vec;
        } else if (v.is_object() && v.size() == 1 && v.contains("color") && v["color"].is_array() &&
                   (v["color"].size() == 3 || v["color"].size() == 4) &&
                   std::all_of(v["color"].begin(), v["color"].end(),
                               [](const nlohmann::json& x) { return x.is_number(); })) {
            // A bare array is already taken as a vector above, so the "color" wrapper is what
            // makes the value a Color. Three numbers get alpha 1.
            const auto& c = v["color"];
            m->properties_[it.key()] = Color{c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                                             c.size() == 4 ? c[3].get<float>() : 1.0f};
        } else if (v.is_object() && v.size() == 1 && v.contains("asset") && v["asset"].is_string() &&
                   !v["asset"].get<std::string>().empty()) {
            m->refs_.push_back({v["asset"].get<std::string>(), AssetKind::Texture2D, at + "/asset", nullptr});
            // The slot holds an index and not a pointer, because refs_ may move its elements as it
            // grows. The reference must be added first: the first texture makes the size 1 and
            // gets slot 0. The index holds only while refs_ keeps its order.
            m->properties_[it.key()] = TextureSlot{static_cast<int>(m->refs_.size() - 1)};
        } else {
            // The property is not stored, so later lookups treat it as absent.
            issues.push_back(
                {at, "a property is a number, [x, y, z, w], {\"color\": [r, g, b, a]} or {\"asset\": \"path\"}"});
        }
    }
    return m;
}

// The result points into properties_, so use it at once and do not keep it across changes to the
// table.
const Material::Value* Material::Find(std::string_view name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

// True for a value of any type, so GetFloat can still return its fallback for a name that passes
// this test.
bool Material::HasProperty(std::string_view name) const { return Find(name) != nullptr; }

float Material::GetFloat(std::string_view name, float fallback) const {
    const Value* v = Find(name);
    // Values are not converted: a property stored as a vector or colour gives the fallback, just
    // like a missing one.
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : fallback;
}

Material::Vector4 Material::GetVector(std::string_view name) const {
    const Value* v = Find(name);
    return v && std::holds_alternative<Vector4>(*v) ? std::get<Vector4>(*v) : Vector4{};
}

Color Material::GetColor(std::string_view name) const {
    const Value* v = Find(name);
    // A missing or differently typed property gives white, not the empty value GetVector uses. A
    // property written as [1, 0, 0, 1] is a vector and also ends up here as white.
    return v && std::holds_alternative<Color>(*v) ? std::get<Color>(*v) : Color::White();
}

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    const Value* v = Find(name);
    if (!v || !std::holds_alternative<TextureSlot>(*v)) return nullptr;
    const int ref = std::get<TextureSlot>(*v).ref;
    // Null as long as the reference has no asset, and also when the asset is not a Texture2D.
    return std::dynamic_pointer_cast<Texture2D>(refs_[static_cast<std::size_t>(ref)].asset);
}

}  // namespace engine
