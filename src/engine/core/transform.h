#pragma once
// Transform: the placement of a scene object within its parent (local position, rotation as
// Euler degrees, scale) and its view of the hierarchy. Every scene object has exactly one.

#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"

namespace engine {

class Transform : public Component {
public:
    bool IsBehaviour() const override { return false; }

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Vector3 LocalEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 degrees);
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        ++localScaleChanges_;
    }
    // Counts up whenever any transform's local scale is set: a pass that found the scales it
    // reads unchanged knows them unchanged while this stays the same.
    static std::uint64_t LocalScaleChanges() { return localScaleChanges_; }

    // World placement, composed through the parents.
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 LossyScale() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees);

    // Hierarchy.
    Transform* Parent() const;
    // Re-parents the object (nullptr: a root of its scene). With `worldPositionStays` the world
    // placement is kept by adjusting the local values; without, the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const;
    Transform* GetChild(std::size_t index) const;
    // A direct child by name, or a descendant by '/'-path.
    Transform* Find(std::string_view path) const;
    Transform* Root() const;
    bool IsChildOf(const Transform* ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

private:
    Vector3 localPosition_{};
    Vector3 localEuler_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    static inline std::uint64_t localScaleChanges_ = 0;
};

}  // namespace engine
