#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

std::vector<SpriteRenderer*>& List() {
    static std::vector<SpriteRenderer*> list;
    return list;
}

}  // namespace

const std::vector<SpriteRenderer*>& SpriteRenderer::AllEnabled() { return List(); }

// Swap-remove keeps enabling and disabling constant-time with thousands of sprites; the draw
// order never depends on this list's order (ties go by creation).
void SpriteRenderer::OnEnable() {
    slot_ = List().size();
    List().push_back(this);
}

void SpriteRenderer::OnDisable() {
    auto& list = List();
    if (slot_ >= list.size() || list[slot_] != this) return;
    list[slot_] = list.back();
    list[slot_]->slot_ = slot_;
    list.pop_back();
}

}  // namespace engine
