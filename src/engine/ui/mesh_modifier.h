#pragma once
// MeshModifier: a component that changes the mesh of the graphic on its own object after the
// graphic has built it and before it is drawn. Modifiers run in the order they were added to
// the object; a disabled one is skipped.
//
// DescribeMeshInputs writes the modifier's own settings and anything else ModifyMesh reads
// that is not an input of `graphic`'s mesh already (the graphic whose mesh it will modify),
// and returns &typeid(its class), or null when it cannot tell; the graphic keeps its mesh
// between frames only while every enabled modifier on it describes itself.

#include <typeinfo>

#include "engine/core/component.h"
#include "engine/ui/mesh_inputs.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Graphic;

class MeshModifier : public Component {
public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    virtual const std::type_info* DescribeMeshInputs(MeshInputs&, const Graphic&) const { return nullptr; }
};

}  // namespace engine
