#pragma once
// What a component field sees of the object tree it belongs to, in the three moments of a
// field's life: read out of a template file (FieldParser), put into a new copy (InstanceLinks)
// and written back to a file (FieldWriter). References inside a tree are paths from its top:
// in a template "" is the root and "Body/Head" a descendant; in a scene file the first part
// names a root object.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/asset_kind.h"

namespace engine {

class Asset;
class Component;
class SceneObject;

// A component of the tree: its node and its place among the node's components (-1: the
// node's Transform).
struct ComponentLink {
    int node = -1;
    int component = -1;
};

class FieldParser {
public:
    virtual ~FieldParser() = default;
    // Records a problem with the field being read (its file position is added).
    virtual void Fail(std::string message) = 0;
    // The node at `path`, or -1 after a Fail.
    virtual int FindObject(std::string_view path) = 0;
    // The `ordinal`-th component named `typeName` on `node` ("Transform" is the node's
    // Transform); false after a Fail.
    virtual bool FindComponent(int node, std::string_view typeName, int ordinal, ComponentLink& out) = 0;
    // Notes a reference to the asset at a content path (an entry name alone means the same
    // bundle); returns its index in the tree's asset table.
    virtual int AddAssetRef(std::string path, AssetKind kind) = 0;
};

// The objects and components of one new copy, by node.
struct InstanceLinks {
    const std::vector<SceneObject*>* objects = nullptr;
    const std::vector<Component*>* components = nullptr;  // flat, node by node
    const std::vector<int>* firstComponent = nullptr;     // each node's first index in `components`
    const std::vector<std::shared_ptr<Asset>>* assets = nullptr;

    SceneObject* Object(int node) const;
    Component* ComponentAt(ComponentLink link) const;
    std::shared_ptr<Asset> AssetAt(int index) const;
};

class FieldWriter {
public:
    virtual ~FieldWriter() = default;
    virtual void Fail(std::string message) = 0;
    // The path of an object of the tree being written; false (after a Fail) for an object
    // outside it.
    virtual bool ObjectPath(const SceneObject* object, std::string& path) = 0;
    virtual bool ComponentPath(const Component* component, std::string& objectPath, std::string& typeName,
                               int& ordinal) = 0;
};

}  // namespace engine
