/*
 * Turns sprite text into a Sprite in two stages. SpriteDescription::Read checks what the JSON
 * alone can show, such as types, signs and number ranges, and gathers the problems as issues.
 * Sprite::Make then takes the description together with a texture and checks what depends on the
 * texture's size or on the mesh as a whole, stopping at the first error. Covering skips the first
 * stage by passing a default description.
 */
#include "engine/asset/sprite.h"

#include "engine/asset/json_lines.h"

namespace engine {

namespace {

// Needs exactly `count` numbers. `out` is filled as it goes, so after a false it may be partly
// written and must not be read.
bool Numbers(const nlohmann::json& v, std::size_t count, float* out) {
    if (!v.is_array() || v.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

// Stops at its first problem, leaving `mesh` partly filled. Whether indices match vertices is left
// to Sprite::Make.
bool ReadMesh(const nlohmann::json& m, SpriteMesh& mesh, std::vector<ContentIssue>& issues) {
    const auto vertices = m.is_object() ? m.find("vertices") : m.end();
    const auto triangles = m.is_object() ? m.find("triangles") : m.end();
    if (vertices == m.end() || triangles == m.end() || !vertices->is_array() || !triangles->is_array()) {
        issues.push_back({"/mesh", "\"mesh\" expects {\"vertices\": [[x, y], ...], \"triangles\": [i, j, k, ...]}"});
        return false;
    }
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        float xy[2];
        if (!Numbers((*vertices)[i], 2, xy)) {
            issues.push_back({"/mesh/vertices/" + std::to_string(i), "a vertex is [x, y]"});
            return false;
        }
        mesh.vertices.push_back({xy[0], xy[1]});
    }
    for (std::size_t i = 0; i < triangles->size(); ++i) {
        const auto& t = (*triangles)[i];
        // The limit is the largest uint16_t: 65536 would become 0 in the cast below. Negative and
        // fractional numbers fail the unsigned test.
        if (!t.is_number_unsigned() || t.get<std::uint64_t>() > 65535) {
            issues.push_back(
                {"/mesh/triangles/" + std::to_string(i), "a triangle index is a whole number up to 65535"});
            return false;
        }
        mesh.triangles.push_back(static_cast<std::uint16_t>(t.get<std::uint64_t>()));
    }
    return true;
}

}  // namespace

bool SpriteDescription::Read(std::string_view text, SpriteDescription& out, std::vector<ContentIssue>& issues) {
    nlohmann::json j;
    if (!ParseContentJson(text, j, issues)) return false;
    if (!j.is_object()) {
        issues.push_back({"", "a sprite file is {\"texture\": ..., \"rect\": ..., ...}"});
        return false;
    }
    // `issues` may arrive with entries from earlier reads, so success means that its size has not
    // grown: 2 on entry and 3 at the end gives false. The loop goes on past a bad key to report
    // the others too.
    const std::size_t before = issues.size();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = "/" + JsonPointerToken(it.key());
        const auto& v = it.value();
        float n[4];
        if (it.key() == "texture") {
            if (v.is_string() && !v.get<std::string>().empty()) out.texture = v.get<std::string>();
            else issues.push_back({at, "\"texture\" expects the picture's name or content path"});
        } else if (it.key() == "rect") {
            // Numbers must come first in the condition, since `n` is unset until it succeeds. The
            // position is not checked here because the texture's size is not known yet.
            if (Numbers(v, 4, n) && n[2] > 0 && n[3] > 0) out.rect = Rect{n[0], n[1], n[2], n[3]};
            else issues.push_back({at, "\"rect\" expects [x, y, width, height] with a positive size"});
        } else if (it.key() == "pivot") {
            if (Numbers(v, 2, n)) out.pivot = {n[0], n[1]};
            else issues.push_back({at, "\"pivot\" expects [x, y]"});
        } else if (it.key() == "pixelsPerUnit") {
            if (v.is_number() && v.get<float>() > 0) out.pixelsPerUnit = v.get<float>();
            else issues.push_back({at, "\"pixelsPerUnit\" expects a positive number"});
        } else if (it.key() == "border") {
            if (Numbers(v, 4, n) && n[0] >= 0 && n[1] >= 0 && n[2] >= 0 && n[3] >= 0)
                out.border = {n[0], n[1], n[2], n[3]};
            else issues.push_back({at, "\"border\" expects [left, bottom, right, top], none negative"});
        } else if (it.key() == "mesh") {
            // Read into a local so that a mesh that fails halfway never reaches `out`.
            SpriteMesh mesh;
            if (ReadMesh(v, mesh, issues)) out.mesh = std::move(mesh);
        } else {
            issues.push_back({at, "unknown key \"" + it.key() + "\""});
        }
    }
    // Skipped when something else was reported, so a malformed "texture" does not also count as a
    // missing one.
    if (out.texture.empty() && issues.size() == before) issues.push_back({"", "a sprite file needs \"texture\""});
    return issues.size() == before;
}

std::shared_ptr<Sprite> Sprite::Make(std::shared_ptr<Texture2D> texture, const SpriteDescription& d,
                                     std::string& error) {
    if (!texture) {
        error = "the sprite has no texture";
        return nullptr;
    }
    // Without a rect the whole texture is taken. Edges may touch the border of the texture: on one
    // 64 pixels wide, an XMax() of 64 passes.
    const Rect rect =
        d.rect.value_or(Rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())});
    if (rect.x < 0 || rect.y < 0 || rect.XMax() > static_cast<float>(texture->Width()) ||
        rect.YMax() > static_cast<float>(texture->Height())) {
        error = "the rectangle leaves the " + std::to_string(texture->Width()) + "x" +
                std::to_string(texture->Height()) + " texture";
        return nullptr;
    }
    // Opposite edges are summed because they share the same side: 12 left and 10 right do not fit
    // a width of 20, though each alone would.
    if (d.border.left + d.border.right > rect.width || d.border.bottom + d.border.top > rect.height) {
        error = "the border is wider or taller than the rectangle";
        return nullptr;
    }
    if (d.mesh) {
        const SpriteMesh& m = *d.mesh;
        if (m.vertices.size() < 3 || m.triangles.empty() || m.triangles.size() % 3 != 0) {
            error = "the mesh needs at least three vertices and whole triangles";
            return nullptr;
        }
        // With 4 vertices the valid indices are 0 to 3.
        for (std::uint16_t i : m.triangles)
            if (i >= m.vertices.size()) {
                error = "the mesh's triangle index " + std::to_string(i) + " has no vertex";
                return nullptr;
            }
        // Vertices count from the rectangle's own corner, not the texture's: for rect [32, 0, 16,
        // 16], [16, 16] is allowed and [40, 4] is not.
        for (const Vector2& v : m.vertices)
            if (v.x < 0 || v.y < 0 || v.x > rect.width || v.y > rect.height) {
                error = "a mesh vertex lies outside the rectangle";
                return nullptr;
            }
    }
    // Created after the last check, so no caller sees a half-filled sprite; `texture` is moved
    // from here on.
    auto sprite = std::make_shared<Sprite>();
    sprite->texture_ = std::move(texture);
    sprite->rect_ = rect;
    sprite->pivot_ = d.pivot;
    sprite->pixelsPerUnit_ = d.pixelsPerUnit;
    sprite->border_ = d.border;
    sprite->mesh_ = d.mesh;
    return sprite;
}

// The reason for a failure is dropped; a null texture simply gives null.
std::shared_ptr<Sprite> Sprite::Covering(std::shared_ptr<Texture2D> texture) {
    std::string error;
    return Make(std::move(texture), SpriteDescription{}, error);
}

}  // namespace engine
