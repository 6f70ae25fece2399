#pragma once
// LogMgr: opens the debug console when the tester swipes down on its object (a drag moving at
// least 300 pixels down and at most 30 sideways in one event), and remembers that across
// launches ("IsOpenLogUI"): from then on the console opens at start. While the console has
// never been opened, the engine log is switched off. Once open, the same swipe shows or hides
// the console.

#include "engine/core/component.h"
#include "engine/ui/event_data.h"

namespace LogSystem {

class LogMgr : public engine::Component {
public:
    static inline const char* const kOpenKey = "IsOpenLogUI";
    static constexpr float kSwipeDown = -300;
    static constexpr float kSideways = 30;

    bool IsOpenLogger = false;

    void Awake() override;
    void Start() override;
    void OnDrag(engine::PointerEventData* e);

    // Places the console with its frame-rate figure and logger commands.
    static void OpenConsole();
};

}  // namespace LogSystem
