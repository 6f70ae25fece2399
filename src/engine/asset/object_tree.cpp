/*
 * Turns JSON descriptions of scene objects into a flat node table, builds live copies from it, and
 * writes live objects back to JSON. Reading takes two passes: ReadNode lays out nodes and
 * components and queues their field values, then ReadFields parses the queue, resolving paths and
 * collecting asset references. Instantiate works in the same order: objects and components, then
 * field values, then activation of the roots. Writing gives live objects their paths with Index
 * before WriteNode emits anything, so a reference may point forward. Nodes, components and assets
 * are identified by index, so their order is fixed once read.
 */
#include "engine/asset/object_tree.h"

#include "engine/asset/json_lines.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

#include <map>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Reading

class ObjectTree::Reader final : public FieldParser {
public:
    Reader(ObjectTree& tree, std::vector<ContentIssue>& issues) : tree_(tree), issues_(issues) {}

    // Called by the field parsers through FieldParser. Place and prefix come from pointer_ and
    // context_, which ReadFields sets before each value, so a parser supplies just the reason.
    void Fail(std::string message) override { issues_.push_back({pointer_, context_ + std::move(message)}); }

    void Problem(const std::string& pointer, std::string message) { issues_.push_back({pointer, std::move(message)}); }

    // Pass 1: the objects and their components, so that pass 2 can resolve any path.
    void ReadNode(const Json& j, const std::string& pointer, int parent, int depth = 1) {
        if (!j.is_object()) {
            Problem(pointer, "an object is written as {\"name\": ..., ...}");
            return;
        }
        // A root has depth 1, so with kMaxDepth at 200 a chain of 200 objects is read and the
        // 201st is refused.
        if (depth > kMaxDepth) {
            // Refused with everything below it, before it costs a node or a stack frame.
            Problem(pointer, "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
            // The flag ends the children loops of all callers up the recursion, and
            // ObjectTree::Read returns null on it before pass 2.
            tooDeep_ = true;
            return;
        }
        // The node is appended before its children are read, so a parent's index is lower than its
        // children's; Instantiate depends on this. Nodes are addressed by index because the
        // recursion grows nodes_, which can move its elements.
        const int index = static_cast<int>(tree_.nodes_.size());
        tree_.nodes_.emplace_back();
        tree_.nodes_[index].parent = parent;
        // The name first, whatever the key order: problems below name the object by its path.
        if (auto name = j.find("name"); name != j.end() && name->is_string())
            tree_.nodes_[index].name = name->get<std::string>();
        if (parent >= 0) {
            tree_.nodes_[parent].children.push_back(index);
        } else {
            tree_.roots_.push_back(index);
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string at = pointer + "/" + JsonPointerToken(it.key());
            const Json& v = it.value();
            // This reference holds for the whole loop because nothing in it appends a node.
            // Reading "children" here would, and could leave n dangling, so they wait until after
            // the loop.
            Node& n = tree_.nodes_[index];
            if (it.key() == "name") {
                if (v.is_string()) n.name = v.get<std::string>();
                else Problem(at, "\"name\" expects a text");
            } else if (it.key() == "tag") {
                if (v.is_string()) n.tag = v.get<std::string>();
                else Problem(at, "\"tag\" expects a text");
            } else if (it.key() == "layer") {
                if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < 32) n.layer = v.get<int>();
                else Problem(at, "\"layer\" expects a whole number from 0 to 31");
            } else if (it.key() == "active") {
                if (v.is_boolean()) n.active = v.get<bool>();
                else Problem(at, "\"active\" expects true or false");
            } else if (it.key() == "transform") {
                ReadTransform(v, at, index);
            } else if (it.key() == "components") {
                ReadParts(v, at, index);
            } else if (it.key() != "children") {
                Problem(at, "unknown key \"" + it.key() + "\"");
            }
        }
        if (auto c = j.find("children"); c != j.end()) {
            const std::string at = pointer + "/children";
            if (!c->is_array()) {
                Problem(at, "\"children\" expects an array of objects");
                return;
            }
            for (std::size_t i = 0; i < c->size() && !tooDeep_; ++i)
                ReadNode((*c)[i], at + "/" + std::to_string(i), index, depth + 1);
        }
    }

    // Pass 2: field values, now that every path can be found.
    void ReadFields() {
        // Each entry is the "fields" object of one component. No node or component is added during
        // this pass, so the reference to the part stays valid while slots are appended to it.
        for (std::size_t n = 0; n < pendingFields_.size(); ++n) {
            const PendingFields& pf = pendingFields_[n];
            Part& part = tree_.nodes_[pf.node].parts[pf.part];
            for (auto it = pf.fields->begin(); it != pf.fields->end(); ++it) {
                pointer_ = pf.pointer + "/" + JsonPointerToken(it.key());
                const FieldInfo* info = part.type->FindField(it.key());
                if (!info) {
                    context_.clear();
                    Fail(ObjectText(pf.node) + part.type->Name() + " has no field \"" + it.key() + "\"");
                    continue;
                }
                context_ = ObjectText(pf.node) + part.type->Name() + " field \"" + it.key() + "\": ";
                // The parser may call back into this reader: FindObject and FindComponent for
                // links, AddAssetRef for assets, Fail for a bad value. A null result adds no
                // field.
                std::unique_ptr<FieldSlot> slot = info->parse(it.value(), *this);
                if (!slot) continue;
                part.fields.push_back({info, std::move(slot)});
            }
        }
        pointer_.clear();
        context_.clear();
    }

    // Walks the path name by name and returns the node's index, or -1 after reporting. A template
    // path starts below the root, so "" is the root itself; in a scene the first name picks the
    // root, so "Menu/Title" is the child "Title" of the root "Menu". Among siblings of the same
    // name the first one wins.
    int FindObject(std::string_view path) override {
        int node = -1;
        std::string_view rest = path;
        if (tree_.form_ == Form::Template) {
            if (tree_.roots_.empty()) return Missing(path);
            node = tree_.roots_.front();
        } else {
            const std::string_view first = rest.substr(0, rest.find('/'));
            rest = first.size() < rest.size() ? rest.substr(first.size() + 1) : std::string_view{};
            for (int r : tree_.roots_)
                if (tree_.nodes_[r].name == first) {
                    node = r;
                    break;
                }
            if (node < 0) return Missing(path);
        }
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            int next = -1;
            for (int c : tree_.nodes_[node].children)
                if (tree_.nodes_[c].name == part) {
                    next = c;
                    break;
                }
            if (next < 0) return Missing(path);
            node = next;
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        return node;
    }

    // Finds the component with that exact type name and zero-based ordinal: with components A, B,
    // A, the pair "A" and 1 yields index 2. The node must be a valid index. Pass 1 has listed all
    // components, so a link may name an object further down the file.
    bool FindComponent(int node, std::string_view typeName, int ordinal, ComponentLink& out) override {
        if (typeName == "Transform" && ordinal == 0) {
            // The transform is reached through the object and not through parts, so the part index
            // -1 stands for it.
            out = {node, -1};
            return true;
        }
        int seen = 0;
        const auto& parts = tree_.nodes_[node].parts;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].type->Name() != typeName) continue;
            if (seen++ == ordinal) {
                out = {node, static_cast<int>(i)};
                return true;
            }
        }
        Fail("the object '" + NodePath(node) + "' has no component " +
             (ordinal > 0 ? "#" + std::to_string(ordinal) + " " : "") + "of type " + std::string(typeName));
        return false;
    }

    // Returns the index of the new entry; Instantiate hands out the assets in the same order. The
    // asset is null until it is filled in through AssetRefs(). A path used twice gives two
    // entries.
    int AddAssetRef(std::string path, AssetKind kind) override {
        tree_.assets_.push_back({std::move(path), kind, pointer_, nullptr});
        return static_cast<int>(tree_.assets_.size() - 1);
    }

private:
    // Field values put off until pass 2. `fields` points into the JSON given to Read, which must
    // outlive the reader; node and part are indices because both vectors still grow during pass 1.
    struct PendingFields {
        int node;
        std::size_t part;
        const Json* fields;
        std::string pointer;
    };

    int Missing(std::string_view path) {
        Fail("no object at the path '" + std::string(path) + "' in this " +
             (tree_.form_ == Form::Template ? "template" : "scene"));
        return -1;
    }

    // "the object 'Menu/Title': ", naming the object as someone reading the file finds it.
    std::string ObjectText(int node) const {
        std::string path;
        for (int n = node; n >= 0; n = tree_.nodes_[n].parent)
            path = path.empty() ? tree_.nodes_[n].name : tree_.nodes_[n].name + "/" + path;
        return "the object '" + path + "': ";
    }

    // Gives the path as FindObject counts it, without a template's root name: below the root
    // "Rabbit" the child "Body" is just "Body", and the root, whose path is empty, shows as
    // "(root)".
    std::string NodePath(int node) const {
        std::string path;
        for (int n = node; n >= 0; n = tree_.nodes_[n].parent) {
            if (tree_.form_ == Form::Template && tree_.nodes_[n].parent < 0) break;
            path = path.empty() ? tree_.nodes_[n].name : tree_.nodes_[n].name + "/" + path;
        }
        return path.empty() ? "(root)" : path;
    }

    bool Vec3(const Json& v, const std::string& at, const char* key, Vector3& out) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            Problem(at, std::string("\"") + key + "\" expects [x, y, z]");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }

    void ReadTransform(const Json& t, const std::string& pointer, int index) {
        if (!t.is_object()) {
            Problem(pointer, "\"transform\" expects {\"position\": ..., \"rotation\": ..., \"scale\": ...}");
            return;
        }
        Node& n = tree_.nodes_[index];
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string at = pointer + "/" + JsonPointerToken(it.key());
            if (it.key() == "position") {
                Vec3(it.value(), at, "position", n.position);
            } else if (it.key() == "rotation") {
                Vec3(it.value(), at, "rotation", n.rotation);
            } else if (it.key() == "scale") {
                Vec3(it.value(), at, "scale", n.scale);
            } else {
                Problem(at, "unknown key \"" + it.key() + "\"");
            }
        }
    }

    // Adds one Part per valid entry and queues its fields. A bad entry is skipped so that the
    // following ones are still checked; its problem makes Read refuse the tree anyway.
    void ReadParts(const Json& list, const std::string& pointer, int index) {
        if (!list.is_array()) {
            Problem(pointer, "\"components\" expects an array");
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            const std::string at = pointer + "/" + std::to_string(i);
            auto type = c.is_object() ? c.find("type") : c.end();
            if (type == c.end() || !type->is_string()) {
                Problem(at, "a component is written as {\"type\": \"Name\", \"fields\": {...}}");
                continue;
            }
            const ComponentType* entry = ComponentRegistry::Find(type->get<std::string>());
            if (!entry) {
                Problem(at + "/type",
                        ObjectText(index) + "unknown component type \"" + type->get<std::string>() + "\"");
                continue;
            }
            if (!entry->CanCreate()) {
                Problem(at + "/type", ObjectText(index) + "the component type \"" + entry->Name() +
                                          "\" is a base of others and cannot be created itself");
                continue;
            }
            Part part{entry, true, {}};
            const Json* fields = nullptr;
            for (auto it = c.begin(); it != c.end(); ++it) {
                const std::string key = at + "/" + JsonPointerToken(it.key());
                if (it.key() == "type") continue;
                if (it.key() == "enabled") {
                    if (it.value().is_boolean()) part.enabled = it.value().get<bool>();
                    else Problem(key, "\"enabled\" expects true or false");
                } else if (it.key() == "fields") {
                    if (it.value().is_object()) fields = &it.value();
                    else Problem(key, "\"fields\" expects {\"name\": value, ...}");
                } else {
                    Problem(key, "unknown key \"" + it.key() + "\"");
                }
            }
            auto& parts = tree_.nodes_[index].parts;
            parts.push_back(std::move(part));
            if (fields) pendingFields_.push_back({index, parts.size() - 1, fields, at + "/fields"});
        }
    }

    ObjectTree& tree_;
    std::vector<ContentIssue>& issues_;
    std::string pointer_;
    std::string context_;  // the object and field being read, for Fail
    std::vector<PendingFields> pendingFields_;
    bool tooDeep_ = false;  // one report is enough: the siblings would only repeat it

public:
    bool TooDeep() const { return tooDeep_; }
};

std::unique_ptr<ObjectTree> ObjectTree::Read(const Json& value, Form form, std::vector<ContentIssue>& issues) {
    // The caller's list may already hold entries, so success is judged by whether it grew, not by
    // whether it is empty.
    const std::size_t issuesBefore = issues.size();
    auto tree = std::unique_ptr<ObjectTree>(new ObjectTree());
    tree->form_ = form;
    Reader reader(*tree, issues);
    if (form == Form::Template) {
        if (!value.is_object()) {
            issues.push_back({"", "a template is one object: {\"name\": ..., \"components\": [...], ...}"});
            return nullptr;
        }
        reader.ReadNode(value, "", -1);
    } else {
        auto objects = value.is_object() ? value.find("objects") : value.end();
        if (objects == value.end() || !objects->is_array()) {
            issues.push_back({"", "a scene file is {\"objects\": [ ...root objects... ]}"});
            return nullptr;
        }
        for (auto it = value.begin(); it != value.end(); ++it)
            if (it.key() != "objects" && it.key() != "name")
                issues.push_back({"/" + JsonPointerToken(it.key()), "unknown key \"" + it.key() + "\""});
        for (std::size_t i = 0; i < objects->size() && !reader.TooDeep(); ++i)
            reader.ReadNode((*objects)[i], "/objects/" + std::to_string(i), -1);
    }
    if (reader.TooDeep()) return nullptr;
    reader.ReadFields();
    // A tree with any problem is refused whole: placing what could be read would give objects
    // that look right and behave wrongly (a component left out, a field at its default).
    if (issues.size() > issuesBefore) return nullptr;
    // Gives each node its offset in one flat component array. Nodes with 2, 0 and 3 components get
    // 0, 2 and 2, and componentCount_ ends at 5; component p of a node is then at firstComponent +
    // p.
    for (Node& n : tree->nodes_) {
        n.firstComponent = static_cast<int>(tree->componentCount_);
        tree->firstComponent_.push_back(n.firstComponent);
        tree->componentCount_ += n.parts.size();
    }
    return tree;
}

std::unique_ptr<ObjectTree> ObjectTree::ReadText(std::string_view text, Form form, std::vector<ContentIssue>& issues) {
    Json value;
    std::string error;
    int line = 0;
    if (!ParseJsonText(text, value, error, line)) {
        issues.push_back({"", "not valid JSON: " + error, line});
        return nullptr;
    }
    return Read(value, form, issues);
}

// ---------------------------------------------------------------------------------------------
// Instantiating

std::vector<SceneObject*> ObjectTree::Instantiate(SceneObject* parent) const {
    // Both tables are filled by position: objects by node index, components by the flat offsets
    // from Read. They belong to this call and the tree is not changed, so each call makes new
    // objects, while the assets are shared between copies.
    std::vector<SceneObject*> objects(nodes_.size(), nullptr);
    std::vector<Component*> components(componentCount_, nullptr);
    std::vector<std::shared_ptr<Asset>> assets;
    assets.reserve(assets_.size());
    for (const AssetRef& a : assets_) assets.push_back(a.asset);

    // Build everything below roots held inactive, so that no hook runs on a half-made copy.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        // The parent's entry is already filled, since parents come before their children in
        // nodes_.
        SceneObject* o = SceneObject::Create(n.name, n.parent < 0 ? parent : objects[n.parent]);
        // Roots start inactive whatever the file says, and the active ones are switched on at the
        // end. Other nodes are switched off here if the file says so.
        if (n.parent < 0 || !n.active) o->SetActive(false);
        o->SetTag(n.tag);
        o->SetLayer(n.layer);
        Transform* t = o->GetTransform();
        t->SetLocalPosition(n.position);
        if (n.rotation != Vector3{}) t->SetLocalEulerAngles(n.rotation);
        t->SetLocalScale(n.scale);
        for (std::size_t p = 0; p < n.parts.size(); ++p)
            components[static_cast<std::size_t>(n.firstComponent) + p] = n.parts[p].type->AddTo(*o);
        objects[i] = o;
    }
    // The links point at the local tables above, so a slot may use them during Apply but must not
    // keep them.
    const InstanceLinks links{&objects, &components, &firstComponent_, &assets};
    // Fields need a second loop: a slot may refer to an object or component of a later node, which
    // exists once the first loop is done.
    for (const Node& n : nodes_) {
        for (std::size_t p = 0; p < n.parts.size(); ++p) {
            Component* c = components[static_cast<std::size_t>(n.firstComponent) + p];
            if (!c) continue;
            for (const Field& f : n.parts[p].fields) f.slot->Apply(*c, links);
            if (!n.parts[p].enabled) c->SetEnabled(false);
        }
    }
    std::vector<SceneObject*> roots;
    roots.reserve(roots_.size());
    for (int r : roots_) roots.push_back(objects[r]);
    // Activation runs Awake and OnEnable, and such a hook may destroy another root, so each is
    // checked with Alive() just before its turn. `roots` was collected earlier and holds the
    // inactive ones as well.
    for (int r : roots_)
        if (nodes_[r].active && objects[r]->Alive()) objects[r]->SetActive(true);
    return roots;
}

// ---------------------------------------------------------------------------------------------
// Writing

class ObjectTree::Writer final : public FieldWriter {
public:
    Writer(Form form, std::vector<std::string>& errors) : form_(form), errors_(errors) {}

    // Records the path of each live object from `o` down. Dead children are left out and do not
    // count as namesakes. Of two live children "Leg", the second goes into ambiguous_, since
    // FindObject would stop at the first.
    void Index(const SceneObject& o, const std::string& path) {
        paths_[&o] = path;
        std::map<std::string, int> seen;
        for (std::size_t i = 0; i < o.ChildCount(); ++i) {
            const SceneObject* c = o.Child(i);
            if (!c->Alive()) continue;
            const std::string childPath = path.empty() ? c->Name() : path + "/" + c->Name();
            if (seen[c->Name()]++ > 0) ambiguous_.insert({c, childPath});
            Index(*c, childPath);
        }
    }
    void MarkAmbiguousRoot(const SceneObject* o) { ambiguous_.insert({o, o->Name()}); }

    void Fail(std::string message) override { errors_.push_back(context_ + message); }

    // The reverse of FindObject. An object that Index did not visit counts as outside the tree,
    // even a dead child still attached to its parent. `path` is set on success alone; the object
    // must not be null.
    bool ObjectPath(const SceneObject* object, std::string& path) override {
        auto it = paths_.find(object);
        if (it == paths_.end()) {
            Fail("refers to the object '" + object->Name() + "' outside the " +
                 (form_ == Form::Template ? "template" : "scene"));
            return false;
        }
        if (ambiguous_.count(object)) {
            Fail("refers to '" + it->second + "', which shares its name with an earlier sibling");
            return false;
        }
        path = it->second;
        return true;
    }

    // The reverse of FindComponent. The ordinal counts earlier live components of exactly the same
    // type: after an A and a dead A, the next A gets 1, because WriteNode leaves the dead one out
    // and the reader will see just two.
    bool ComponentPath(const Component* component, std::string& objectPath, std::string& typeName,
                       int& ordinal) override {
        const SceneObject* owner = component->Owner();
        if (!owner || !ObjectPath(owner, objectPath)) return false;
        if (component == owner->GetTransform()) {
            typeName = "Transform";
            ordinal = 0;
            return true;
        }
        const ComponentType* type = ComponentRegistry::FindFor(typeid(*component));
        if (!type) {
            Fail("refers to a component of the unregistered type " + DemangledTypeName(typeid(*component)));
            return false;
        }
        typeName = type->Name();
        ordinal = 0;
        for (const auto& c : owner->Components()) {
            if (c.get() == component) return true;
            if (!c->Alive()) continue;
            const Component& other = *c;
            if (typeid(other) == typeid(*component)) ++ordinal;
        }
        // Reached when the owner does not list the component; the result is false without a
        // message.
        return false;
    }

    // Leaves out what equals the defaults in Node, so that the reader restores it: an active,
    // untagged object on layer 0 with a default transform and nothing attached comes out as just
    // its name. Index must have run first, as fields look up paths.
    OrderedJson WriteNode(const SceneObject& o) {
        OrderedJson out;
        out["name"] = o.Name();
        if (o.Tag() != "Untagged") out["tag"] = o.Tag();
        if (o.Layer() != 0) out["layer"] = o.Layer();
        if (!o.ActiveSelf()) out["active"] = false;
        const Transform* t = o.GetTransform();
        OrderedJson transform = OrderedJson::object();
        auto vec = [](Vector3 v) { return OrderedJson::array({v.x, v.y, v.z}); };
        if (t->LocalPosition() != Vector3{}) transform["position"] = vec(t->LocalPosition());
        if (t->LocalEulerAngles() != Vector3{}) transform["rotation"] = vec(t->LocalEulerAngles());
        if (t->LocalScale() != Vector3::One()) transform["scale"] = vec(t->LocalScale());
        if (!transform.empty()) out["transform"] = transform;
        OrderedJson parts = OrderedJson::array();
        for (const auto& c : o.Components()) {
            if (!c->Alive() || c.get() == t) continue;
            const Component& component = *c;
            const ComponentType* type = ComponentRegistry::FindFor(typeid(component));
            if (!type) {
                errors_.push_back(paths_[&o] + ": the component type " + DemangledTypeName(typeid(component)) +
                                  " is not registered and is left out");
                continue;
            }
            OrderedJson part;
            part["type"] = type->Name();
            if (!c->Enabled()) part["enabled"] = false;
            OrderedJson fields = OrderedJson::object();
            for (const FieldInfo& f : type->Fields()) {
                context_ = (paths_[&o].empty() ? "(root)" : paths_[&o]) + " " + type->Name() + "." + f.name + ": ";
                fields[f.name] = f.write(*c, *this);
            }
            context_.clear();
            if (!fields.empty()) part["fields"] = fields;
            parts.push_back(part);
        }
        if (!parts.empty()) out["components"] = parts;
        OrderedJson children = OrderedJson::array();
        // Takes the same live children as Index, so each object written here has an entry in
        // paths_.
        for (std::size_t i = 0; i < o.ChildCount(); ++i)
            if (o.Child(i)->Alive()) children.push_back(WriteNode(*o.Child(i)));
        if (!children.empty()) out["children"] = children;
        return out;
    }

private:
    Form form_;
    std::vector<std::string>& errors_;
    std::string context_;
    std::map<const SceneObject*, std::string> paths_;
    std::map<const SceneObject*, std::string> ambiguous_;
};

OrderedJson ObjectTree::WriteTemplate(const SceneObject& root, std::vector<std::string>& errors) {
    Writer writer(Form::Template, errors);
    writer.Index(root, "");
    return writer.WriteNode(root);
}

OrderedJson ObjectTree::WriteScene(const std::vector<SceneObject*>& roots, std::vector<std::string>& errors) {
    Writer writer(Form::Scene, errors);
    std::map<std::string, int> seen;
    // All roots are indexed before the first is written, so a field in the first root can refer to
    // an object in the last. A root whose name was already seen is marked, since FindObject takes
    // the first match.
    for (SceneObject* r : roots) {
        if (seen[r->Name()]++ > 0) writer.MarkAmbiguousRoot(r);
        writer.Index(*r, r->Name());
    }
    OrderedJson objects = OrderedJson::array();
    for (SceneObject* r : roots) objects.push_back(writer.WriteNode(*r));
    return OrderedJson{{"objects", objects}};
}

}  // namespace engine
