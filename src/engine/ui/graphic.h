#pragma once
// Graphic: the base of the UI pieces that draw something (text, image, raw image): a colour
// with its alpha, the mesh it draws and whether the pointer can hit it. Whether it shows is
// its object's active state, like everything else.
//
// Mesh pass (BuildMesh): the graphic fills a VertexHelper over its rectangle (OnPopulateMesh),
// then every enabled MeshModifier on its object changes the result, in the order they were
// added. The vertices are in the graphic's local space (canvas units from its pivot, y up).
//
// Kept mesh (Mesh): the UI's frame pass asks for the mesh every frame, and the
// graphic builds it again only when something it is built from changed since the last one:
// its rectangle, the pixel size, its colour, its own settings, the enabled mesh modifiers and
// theirs, or a SetVerticesDirty call. Each graphic and modifier type writes what it reads in
// DescribeMeshInputs; a type that does not describe itself (one that merely inherits its
// parent's description too) is built every frame, as before. The kept mesh stays in local
// space: moving the graphic only places its vertices again (PlaceMesh).
//
// Inputs version: every setter of the colour and every SetVerticesDirty count up the
// graphic's version. A type whose own inputs all change only through such calls says so
// (VersionedInputs); while its version, its rectangle, the pixel size and its active state are
// the ones of the last check and no mesh modifier sits on its object, the kept mesh is used
// without describing the inputs at all.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/rect.h"
#include "engine/core/scene_object.h"
#include "engine/ui/mesh_inputs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Texture2D;
class Canvas;
class Material;
class MeshModifier;

// What a mesh pass knows of where it draws.
struct MeshContext {
    Rect rect;                // the graphic's local rectangle
    float pixelsPerUnit = 1;  // screen pixels per canvas unit (the canvas's scale factor)
};

class Graphic : public Component {
public:
    // Whether the pointer event system can hit this graphic.
    bool raycastTarget = true;

    void Awake() override;

    const Color& GetColor() const { return color_; }
    void SetColor(const Color& color) {
        if (std::memcmp(&color_, &color, sizeof color) == 0) return;
        color_ = color;
        ++verticesVersion_;
    }
    float Alpha() const { return color_.a; }
    void SetAlpha(float alpha) {
        if (std::memcmp(&color_.a, &alpha, sizeof alpha) == 0) return;
        color_.a = alpha;
        ++verticesVersion_;
    }
    // Shown: enabled on an active object and not fully transparent.
    bool Visible() const { return IsActiveAndEnabled() && color_.a > 0; }

    // The material effects set their shader values on; null is the default. The player's UI
    // pass draws every graphic the default way whatever its material.
    const std::shared_ptr<Material>& GetMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    // The texture the mesh's uv0 addresses; null draws untextured (solid colour).
    virtual const Texture2D* MainTexture() const { return nullptr; }

    // The mesh pass with the graphic's own rectangle and canvas.
    void BuildMesh(VertexHelper& vh);
    void BuildMesh(VertexHelper& vh, const MeshContext& context);

    // The kept mesh for `context`, built again only when its inputs changed.
    const VertexHelper& Mesh(const MeshContext& context) {
        if (meshKept_ && versioned_ == Versioned::Yes && checkedVersion_ == verticesVersion_ && KeptContext(context) &&
            !HasModifiers())
            return mesh_;
        return CheckMesh(context);
    }
    // The mesh the last Mesh call gave, placed by `frame` into canvas space (PlaceMesh). Kept
    // as well: after a rebuild it is placed whole, after a move only its positions are
    // written again, and nothing when the frame is the same.
    const std::vector<UIVertex>& PlacedVertices(const UiFrame& frame);
    // Asks ahead for the memory the frame pass reads and writes of this graphic: the fields it
    // reads (the ones before the kept mesh's record) and the placed vertices.
    void PrefetchForFrame() const {
        const char* from = reinterpret_cast<const char*>(this);
        const char* to = reinterpret_cast<const char*>(&meshInputs_);
        for (const char* at = from; at < to; at += 64) __builtin_prefetch(at);
        const char* placed = reinterpret_cast<const char*>(placed_.data());
        const std::size_t bytes = std::min<std::size_t>(placed_.size() * sizeof(UIVertex), 5 * 64);
        for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(placed + at, 1);
    }
    // How many times Mesh has built the mesh.
    std::uint64_t MeshBuildCount() const { return meshBuilds_; }

    // What a walk that calls Mesh with the same context frame after frame may keep of the
    // last call: the mesh's build and the graphic's version. While both stay the same, the
    // context and the object's component list do too and the graphic is visible, Mesh gives
    // the kept mesh without looking further. Unset when Mesh would look further anyway (a
    // type that describes its inputs every time, mesh modifiers on the object).
    struct KeptMeshStamp {
        std::uint64_t build = ~std::uint64_t{0};
        std::uint64_t version = 0;
        bool set = false;
        bool empty = false;  // no triangles
    };
    // The stamp of the mesh the last Mesh call gave (call right after it).
    KeptMeshStamp StampKeptMesh() const {
        KeptMeshStamp stamp;
        const SceneObject* o = Owner();
        stamp.set = meshKept_ && versioned_ == Versioned::Yes && checkedVersion_ == verticesVersion_ && o &&
                    o->ComponentsVersion() == modifiersVersion_ && modifiers_.empty();
        stamp.build = meshBuilds_;
        stamp.version = verticesVersion_;
        stamp.empty = mesh_.CurrentIndexCount() == 0;
        return stamp;
    }
    bool Stamped(const KeptMeshStamp& stamp) const {
        return stamp.set && stamp.build == meshBuilds_ && stamp.version == verticesVersion_;
    }
    // The kept mesh's triangles.
    const std::vector<std::uint32_t>& KeptIndices() const { return mesh_.Indices(); }

    // The canvas this graphic draws on, or null.
    Canvas* GetCanvas() const;
    MeshContext CurrentContext() const;

    // Raised when what the graphic draws changed (text, sprite, fill) so that listeners that
    // edit the mesh or the content can follow.
    Event<>& OnDirtyVertices() { return dirtyVertices_; }
    void SetVerticesDirty() {
        ++verticesVersion_;
        dirtyVertices_.Raise();
    }

protected:
    // Fills `vh` (cleared) for `context.rect`; the base draws the rectangle in the colour.
    virtual void OnPopulateMesh(VertexHelper& vh, const MeshContext& context);
    // Writes what OnPopulateMesh reads beyond the context and the colour, and returns the
    // type it described: an override calls its parent's first and returns &typeid(its class).
    virtual const std::type_info* DescribeMeshInputs(MeshInputs& /*inputs*/) const { return &typeid(Graphic); }
    // &typeid(its class) from a type whose every input beyond the context and the colour
    // changes only through SetVerticesDirty (its setters call it): such a graphic is not
    // described again while its version and context stay the same. A type built on one that
    // says so returns its parent's answer until it overrides this itself.
    virtual const std::type_info* VersionedInputs() const { return &typeid(Graphic); }

private:
    // PlacedVertices after a build: the whole mesh placed.
    const std::vector<UIVertex>& PlaceWhole(const UiFrame& frame);
    // Mesh past the check of a versioned graphic's kept context: describes the inputs.
    const VertexHelper& CheckMesh(const MeshContext& context);
    // Whether `context` and the object's active state are the ones last checked (bit for bit,
    // so that a sign of zero or a NaN is never taken for the same value).
    bool KeptContext(const MeshContext& context) const {
        const SceneObject* o = Owner();
        return std::memcmp(&checkedRect_, &context.rect, sizeof(Rect)) == 0 &&
               std::memcmp(&checkedPixelsPerUnit_, &context.pixelsPerUnit, sizeof(float)) == 0 &&
               checkedActive_ == (o && o->ActiveInHierarchy());
    }
    bool HasModifiers() {
        const SceneObject* o = Owner();
        if (!o) return false;
        if (o->ComponentsVersion() == modifiersVersion_) return !modifiers_.empty();
        return !Modifiers().empty();
    }
    // Writes the inputs of the whole mesh pass; false when some part cannot say what it reads.
    bool DescribeMesh(MeshInputs& inputs, const MeshContext& context);
    // The mesh modifiers on the object, in order (worked out again when its components change).
    const std::vector<MeshModifier*>& Modifiers();

    // What the frame pass reads of every graphic lies together, first.
    Color color_ = Color::White();
    std::uint64_t verticesVersion_ = 0;
    std::uint64_t meshBuilds_ = 0;
    // The version and context the kept mesh was last checked at.
    std::uint64_t checkedVersion_ = ~std::uint64_t{0};
    Rect checkedRect_{};
    float checkedPixelsPerUnit_ = 0;
    bool checkedActive_ = false;
    bool meshKept_ = false;
    enum class Versioned : unsigned char { Unknown, Yes, No };
    Versioned versioned_ = Versioned::Unknown;        // VersionedInputs's answer once checked
    const std::type_info* ownDescription_ = nullptr;  // DescribeMeshInputs's answer once checked
    // The kept mesh placed: of which build, by which frame's origin and scale; a small mesh's
    // local corners are kept beside it.
    std::uint64_t placedBuild_ = ~std::uint64_t{0};
    Vector2 placedOrigin_{}, placedScale_{};
    std::uint64_t modifiersVersion_ = ~std::uint64_t{0};
    std::vector<MeshModifier*> modifiers_;
    std::vector<UIVertex> placed_;
    static constexpr std::size_t kSmallMesh = 4;
    Vector2 smallLocal_[kSmallMesh] = {};
    // The kept mesh and what it was built from.
    VertexHelper mesh_;
    MeshInputs meshInputs_;
    Event<> dirtyVertices_;
    std::shared_ptr<Material> material_;
};

// `local`'s vertices placed by `frame` into `out` (replacing its contents): positions in
// canvas space, everything else as it is.
void PlaceMesh(const VertexHelper& local, const UiFrame& frame, std::vector<UIVertex>& out);

}  // namespace engine
