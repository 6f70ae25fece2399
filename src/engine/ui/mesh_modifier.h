#pragma once
// MeshModifier: a component that changes the mesh of the graphic on its own object after the
// graphic has built it and before it is drawn. Modifiers run in the order they were added to
// the object; a disabled one is skipped.

#include "engine/core/component.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class MeshModifier : public Component {
public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

}  // namespace engine
