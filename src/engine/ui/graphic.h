#pragma once
// Graphic: the base of the UI pieces that draw something (text, image, raw image): a colour
// with its alpha, the mesh it draws and whether the pointer can hit it. Whether it shows is
// its object's active state, like everything else.
//
// Mesh pass (BuildMesh): the graphic fills a VertexHelper over its rectangle (OnPopulateMesh),
// then every enabled MeshModifier on its object changes the result, in the order they were
// added. The vertices are in the graphic's local space (canvas units from its pivot, y up).

#include <memory>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/rect.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Texture2D;
class Canvas;
class Material;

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
    void SetColor(const Color& color) { color_ = color; }
    float Alpha() const { return color_.a; }
    void SetAlpha(float alpha) { color_.a = alpha; }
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

    // The canvas this graphic draws on, or null.
    Canvas* GetCanvas() const;
    MeshContext CurrentContext() const;

    // Raised when what the graphic draws changed (text, sprite, fill) so that listeners that
    // edit the mesh or the content can follow.
    Event<>& OnDirtyVertices() { return dirtyVertices_; }
    void SetVerticesDirty() { dirtyVertices_.Raise(); }

protected:
    // Fills `vh` (cleared) for `context.rect`; the base draws the rectangle in the colour.
    virtual void OnPopulateMesh(VertexHelper& vh, const MeshContext& context);

private:
    Color color_ = Color::White();
    Event<> dirtyVertices_;
    std::shared_ptr<Material> material_;
};

}  // namespace engine
