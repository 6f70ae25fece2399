#pragma once
// What the walk of a canvas's meshes keeps of the plain children of an object with many of
// them (a list's content, a grid): for each child, by index, the frame it placed the child at
// with everything the frame was worked out from, and the stamps of its graphics' kept meshes
// (Graphic::KeptMeshStamp). A parent that only moved (a scroll) moves its kept children's
// frames with it; anything else about a child (another object at its index, its activation,
// its component list, its layout values, its local scale) and anything about the parent but
// its origin (its rectangle, its scale, the canvas's pixel size) makes the walk place it anew.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/rect.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// One child as the walk last placed it (its graphics: the inline ones of the walk's record).
struct KeptChildFrame {
    static constexpr std::size_t kGraphics = 3;

    void Forget() { object = nullptr; }
    // `o` placed at `frame` from `rect` and `transform` (`at`: RectTransform::Place's), with
    // `count` graphics on it.
    void Keep(const SceneObject& o, const RectTransform& rect, const Transform& transform, Graphic* const* list,
              std::size_t count, Vector2 at, const UiFrame& frame) {
        object = &o;
        id = o.InstanceId();
        componentsVersion = o.ComponentsVersion();
        rect_ = &rect;
        transform_ = &transform;
        layout_ = rect.GetLayout();
        localScale_ = transform.LocalScale();
        scaleChanges_ = Transform::LocalScaleChanges();
        at_ = at;
        scale_ = frame.scale;
        local_ = frame.rect;
        graphicCount = count;
        for (std::size_t i = 0; i < count; ++i) {
            graphics[i] = list[i];
            stamps[i] = {};
        }
    }
    // Whether `o` is the object kept, as it was: placed from the same values (bit for bit),
    // still without children, active and not on its way out.
    bool Holds(const SceneObject& o) const {
        if (&o != object || o.InstanceId() != id || !o.ActiveInHierarchy() || o.DestroyPending() ||
            o.ComponentsVersion() != componentsVersion || o.ChildCount() != 0)
            return false;
        if (!rect_->SameLayout(layout_)) return false;
        // The local scale is looked at only when some scale was set since it last was.
        if (Transform::LocalScaleChanges() == scaleChanges_) return true;
        const Vector3 s = transform_->LocalScale();
        if (std::memcmp(&s, &localScale_, sizeof s) != 0) return false;
        scaleChanges_ = Transform::LocalScaleChanges();
        return true;
    }
    // The kept frame within the parent's frame of now.
    UiFrame FrameIn(const UiFrame& parent) const {
        UiFrame f;
        f.origin = parent.ToCanvas(at_);
        f.scale = scale_;
        f.rect = local_;
        return f;
    }
    // Asks ahead for what Holds and the drawing read. Addresses only: what an entry points at
    // may be gone until Holds says otherwise.
    void Prefetch() const {
        __builtin_prefetch(object);
        __builtin_prefetch(rect_);
        for (std::size_t i = 0; i < graphicCount; ++i) __builtin_prefetch(graphics[i]);
    }

    const SceneObject* object = nullptr;  // null: nothing kept
    std::uint64_t id = 0;
    std::uint64_t componentsVersion = 0;
    std::size_t graphicCount = 0;  // the object's graphics, enabled or not, in order
    Graphic* graphics[kGraphics] = {};
    Graphic::KeptMeshStamp stamps[kGraphics] = {};

private:
    const RectTransform* rect_ = nullptr;
    const Transform* transform_ = nullptr;
    RectTransform::Layout layout_{};
    Vector3 localScale_{};
    // Transform::LocalScaleChanges when it was last looked at.
    mutable std::uint64_t scaleChanges_ = 0;
    Vector2 at_{};  // the pivot's place in the parent's local space
    Vector2 scale_{};
    Rect local_{};
};

// The kept children of one object, by index, for the parent's rectangle and scale and the
// canvas's pixel size they were placed for.
struct KeptChildFrames {
    static constexpr std::size_t kLeast = 4;  // children an object needs for its frames to be kept

    // Counts up whenever any object's kept frames are made, freed or resized: an entry found
    // before a callback is where it was while this stays the same.
    static inline std::uint64_t moves = 0;
    KeptChildFrames() { ++moves; }
    ~KeptChildFrames() { ++moves; }
    KeptChildFrames(const KeptChildFrames&) = delete;
    KeptChildFrames& operator=(const KeptChildFrames&) = delete;

    // Starts a walk of the children below `frame`: what was kept for another rectangle, scale
    // or pixel size is forgotten.
    void Begin(const UiFrame& frame, float pixelsPerUnit, std::size_t children) {
        if (!Matches(frame, pixelsPerUnit)) {
            parentRect_ = frame.rect;
            parentScale_ = frame.scale;
            pixelsPerUnit_ = pixelsPerUnit;
            for (KeptChildFrame& e : entries) e.Forget();
        }
        if (entries.size() != children) {
            entries.resize(children);
            ++moves;
        }
    }
    bool Matches(const UiFrame& frame, float pixelsPerUnit) const {
        return std::memcmp(&frame.rect, &parentRect_, sizeof(Rect)) == 0 &&
               std::memcmp(&frame.scale, &parentScale_, sizeof(Vector2)) == 0 &&
               std::memcmp(&pixelsPerUnit, &pixelsPerUnit_, sizeof(float)) == 0;
    }

    std::vector<KeptChildFrame> entries;

private:
    Rect parentRect_{};
    Vector2 parentScale_{};
    float pixelsPerUnit_ = 0;
};

}  // namespace engine
