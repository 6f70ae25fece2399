#pragma once
// NonBreakSpaceTextComponent: keeps its text free of ordinary spaces by putting a no-break
// space (U+00A0) for each, whenever the text changes, so that it never wraps at a space.

#include <string>

#include "engine/core/event.h"
#include "engine/ui/graphic.h"

namespace engine {
class Text;
}

class NonBreakSpaceTextComponent : public engine::Component {
public:
    static constexpr const char* kNoBreakSpace = "\u00A0";

    void Awake() override { InitComponents(); }
    void OnDestroy() override;
    void InitComponents();
    void OnTextChange() { ReplText(); }
    void ReplText();

private:
    engine::Text* text_ = nullptr;
    engine::ListenerId listener_{};
    bool listening_ = false;
};
