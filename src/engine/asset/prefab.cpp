/*
 * Turns template text into a shared Prefab and places copies of its tree, handing back the first
 * root placed, or null when there is none.
 */
#include "engine/asset/prefab.h"

namespace engine {

std::shared_ptr<Prefab> Prefab::Read(std::string_view text, std::vector<ContentIssue>& issues) {
    auto tree = ObjectTree::ReadText(text, ObjectTree::Form::Template, issues);
    return tree ? std::make_shared<Prefab>(std::move(tree)) : nullptr;
}

SceneObject* Prefab::Instantiate(SceneObject* parent) const {
    auto roots = tree_->Instantiate(parent);
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace engine
