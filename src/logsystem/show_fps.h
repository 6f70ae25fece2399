#pragma once
// ShowFPS: the frame rate, measured over f_UpdateInterval seconds of real time, drawn as a
// whole number in the top-left corner of the debug GUI. The object survives scene loads.

#include "engine/core/component.h"

namespace LogSystem {

class ShowFPS : public engine::Component {
public:
    bool showFPS = true;
    float f_UpdateInterval = 0.5f;
    int fpsSize = 20;
    float f_LastInterval = 0;
    int i_Frames = 0;
    float f_Fps = 0;

    void Start() override;
    void Update() override;
    void OnGUI() override;
};

}  // namespace LogSystem
