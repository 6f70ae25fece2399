/*
 * Stores only local placement and derives world values on demand by climbing the parents, so
 * moving a parent needs no update of its children. World setters convert back through the parent
 * and write the local fields. The hierarchy itself lives in the scene objects: the methods here
 * read and rearrange their child lists and the scene's root list. Rotation is held both as a
 * quaternion and as Euler degrees, and the two local setters keep them in step.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"

namespace engine {
void Transform::SetLocalEulerAngles(Vector3 degrees) {
    // Kept as given, so 370 degrees reads back as 370; SetLocalRotation instead derives the angles
    // from the quaternion.
    localEuler_ = degrees;
    localRotation_ = Quaternion::Euler(degrees);
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    localEuler_ = q.EulerAngles();
}

Transform* Transform::Parent() const {
    SceneObject* p = Owner() ? Owner()->Parent() : nullptr;
    return p ? p->GetTransform() : nullptr;
}

// Recursive, since the parent's TransformPoint asks for its own Position. With an unrotated parent
// at x = 10 and scale 2, a local x of 1 gives 10 + 2 * 1 = 12.
Vector3 Transform::Position() const {
    const Transform* p = Parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = Parent();
    localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

Quaternion Transform::Rotation() const {
    const Transform* p = Parent();
    return p ? p->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = Parent();
    SetLocalRotation(p ? p->Rotation().Inverse() * world : world);
}

// Multiplies scales axis by axis and ignores rotations between the levels, so skew from a rotated
// child under an unevenly scaled parent is not represented.
Vector3 Transform::LossyScale() const {
    const Transform* p = Parent();
    return p ? Vector3::Scale(p->LossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // This transform's own placement applied to a point of its local space.
    const Vector3 own = Position();
    return own + Rotation() * Vector3::Scale(LossyScale(), local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 s = LossyScale();
    const Vector3 r = Rotation().Inverse() * (world - Position());
    // Undoes TransformPoint in reverse order: offset, rotation, then scale. An axis scaled to 0
    // has no inverse and gives 0 instead of a division by zero.
    return {s.x != 0 ? r.x / s.x : 0, s.y != 0 ? r.y / s.y : 0, s.z != 0 ? r.z / s.z : 0};
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    if (worldSpace) {
        SetPosition(Position() + delta);
    } else {
        // The step follows this transform's own axes but is measured in the parent's space, so
        // under a parent of scale 2 a delta of 1 moves it 2 world units.
        localPosition_ += localRotation_ * delta;
    }
}

// Multiplying on the right turns about the transform's own axes rather than the parent's.
void Transform::Rotate(Vector3 eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }

std::size_t Transform::ChildCount() const { return Owner() ? Owner()->ChildCount() : 0; }

Transform* Transform::GetChild(std::size_t index) const {
    SceneObject* c = Owner() ? Owner()->Child(index) : nullptr;
    return c ? c->GetTransform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    SceneObject* c = Owner() ? Owner()->FindChild(path) : nullptr;
    return c ? c->GetTransform() : nullptr;
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return const_cast<Transform*>(t);
}

// Counts a transform as a child of itself, which lets SetParent refuse self-parenting with the
// same test.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->Parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    SceneObject* o = Owner();
    const auto& list = o->Parent() ? o->Parent()->children_ : o->GetScene()->roots_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == o) return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject* o = Owner();
    auto& list = o->Parent() ? o->Parent()->children_ : o->GetScene()->roots_;
    const int from = GetSiblingIndex();
    const int last = static_cast<int>(list.size()) - 1;
    const int to = std::clamp(index, 0, last);
    if (from == to) return;
    auto moving = std::move(list[from]);
    list.erase(list.begin() + from);
    // The target is the final index, so it needs no correction after the erase: moving A in A B C
    // D from 0 to 2 leaves B C D, then gives B C A D.
    list.insert(list.begin() + to, std::move(moving));
}

void Transform::SetAsLastSibling() {
    SceneObject* o = Owner();
    const auto& list = o->Parent() ? o->Parent()->children_ : o->GetScene()->roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* o = Owner();
    SceneObject* newParent = parent ? parent->Owner() : nullptr;
    if (newParent == o->Parent()) return;
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: '" + o->Name() + "' cannot become a child of its own descendant '" + newParent->Name() +
                   "'");
        return;
    }
    // Read before the links change, because these getters climb through the current parent.
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();

    auto& from = o->Parent() ? o->Parent()->children_ : o->GetScene()->roots_;
    auto it = std::find_if(from.begin(), from.end(), [o](const auto& p) { return p.get() == o; });
    // Ownership is held here between the two lists; erasing the entry while it still owned the
    // object would destroy it.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    from.erase(it);

    Scene* scene = newParent ? newParent->GetScene() : o->GetScene();
    o->parent_ = newParent;
    (newParent ? newParent->children_ : scene->roots_).push_back(std::move(owned));
    // The whole subtree moves along, so each descendant's scene pointer must follow.
    if (scene != o->GetScene()) o->Walk([scene](SceneObject* n) { n->scene_ = scene; });

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        // Divides out the new parent's scale: world scale 6 under a parent of 2 becomes local 3. A
        // parent axis of 0 gives 0.
        localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0};
        // The scale was written directly, not through SetLocalScale, so the change is counted here
        // for passes that watch the counter.
        ++localScaleChanges_;
    }
    // The new parent may differ in activity from the old one.
    Engine::Get().RefreshActive(o);
}

}  // namespace engine
