#pragma once
// ObjectTree: scene objects described as JSON, the common form of templates (prefabs) and
// scene files.
//
//   {"name": "Rabbit", "tag": "Player", "layer": 8, "active": true,
//    "transform": {"position": [0, 1, 0], "rotation": [0, 0, 90], "scale": [1, 1, 1]},
//    "components": [{"type": "RabbitCharacter", "enabled": true,
//                    "fields": {"mfSpeed": 3.5, "body": {"object": "Body"}}}],
//    "children": [{"name": "Body"}]}
//
// A template is one such object; a scene file is {"objects": [ ...root objects... ]}. Field
// values follow field_codec.h; references to objects and components of the same tree are
// paths (template: from its root, "" being the root; scene: starting with a root's name), and
// are resolved anew in each copy. Every key is optional; an unknown key is a problem.
//
// Reading reports every problem it finds (an unknown component type, an unknown field, a field
// value of the wrong JSON type, ...) with its JSON pointer and a message naming the object by
// its path and the field, and refuses the tree when there was any; a tree nested deeper than
// kMaxDepth is refused at once. The packer refuses such a file;
// the client logs the problems and the load fails.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/asset_ref.h"
#include "engine/asset/component_registry.h"
#include "engine/asset/content_issue.h"
#include "engine/core/vector.h"

namespace engine {

class Asset;
class SceneObject;

class ObjectTree {
public:
    enum class Form { Template, Scene };
    // The deepest chain of objects a tree may hold; a deeper one is refused whole.
    static constexpr int kMaxDepth = 200;

    // Null when the value is not a tree or has any problem (the reasons are in `issues`).
    static std::unique_ptr<ObjectTree> Read(const Json& value, Form form, std::vector<ContentIssue>& issues);
    // The same from a JSON text; a syntax error is an issue with its line.
    static std::unique_ptr<ObjectTree> ReadText(std::string_view text, Form form, std::vector<ContentIssue>& issues);

    // A template made from live objects, for writing out; problems (an unregistered component,
    // a reference leaving the tree) are added to `errors` and the value left out.
    static OrderedJson WriteTemplate(const SceneObject& root, std::vector<std::string>& errors);
    static OrderedJson WriteScene(const std::vector<SceneObject*>& roots, std::vector<std::string>& errors);

    std::vector<AssetRef>& AssetRefs() { return assets_; }
    const std::vector<AssetRef>& AssetRefs() const { return assets_; }
    std::size_t ObjectCount() const { return nodes_.size(); }
    std::size_t RootCount() const { return roots_.size(); }

    // New copies of the roots below `parent` (null: roots of the active scene). The lifecycle
    // runs as for any creation, once everything is in place: all objects, components and field
    // values (references included) are set before the first Awake; then each active root is
    // activated, which runs Awake and OnEnable at once, parents before children. Components of
    // inactive objects wait for their first activation.
    std::vector<SceneObject*> Instantiate(SceneObject* parent = nullptr) const;

private:
    struct Field {
        const FieldInfo* info;
        std::unique_ptr<FieldSlot> slot;
    };
    struct Part {  // a component of a node
        const ComponentType* type;
        bool enabled = true;
        std::vector<Field> fields;
    };
    struct Node {
        std::string name;
        std::string tag = "Untagged";
        int layer = 0;
        bool active = true;
        Vector3 position{};
        Vector3 rotation{};
        Vector3 scale{1, 1, 1};
        int parent = -1;
        std::vector<int> children;
        std::vector<Part> parts;
        int firstComponent = 0;
    };
    class Reader;
    class Writer;

    Form form_ = Form::Template;
    std::vector<Node> nodes_;  // parents before their children
    std::vector<int> roots_;
    std::vector<int> firstComponent_;
    std::size_t componentCount_ = 0;
    std::vector<AssetRef> assets_;
};

}  // namespace engine
