#pragma once
// Prefab: an object template. Each Instantiate places a new copy; references inside the
// template point into that copy, references to assets are shared by all copies.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/object_tree.h"

namespace engine {

class Prefab : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Prefab;

    explicit Prefab(std::unique_ptr<ObjectTree> tree) : tree_(std::move(tree)) {}

    // A template text read; null when it is not JSON, not one object or has any problem (each
    // goes to `issues`).
    static std::shared_ptr<Prefab> Read(std::string_view text, std::vector<ContentIssue>& issues);

    ObjectTree& Tree() { return *tree_; }
    const ObjectTree& Tree() const { return *tree_; }

    // A new copy below `parent` (null: a root of the active scene); see ObjectTree::Instantiate.
    SceneObject* Instantiate(SceneObject* parent = nullptr) const;

private:
    std::unique_ptr<ObjectTree> tree_;
};

}  // namespace engine
