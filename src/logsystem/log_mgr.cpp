/*
 * Turns a downward drag on its object into opening, showing or hiding the debug console. Awake
 * reads the saved flag and opens the console at once if it is set; Start connects the drag
 * handler, through which later swipes reach OnDrag.
 */
#include "logsystem/log_mgr.h"

#include <cmath>

#include "engine/core/ref.h"
#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "logsystem/debug_console.h"
#include "logsystem/log_command.h"
#include "logsystem/show_fps.h"
#include "util/event_trigger.h"
#include "util/extension_tool.h"

namespace LogSystem {

// Components are added only where missing, so a second call on the same console does not double
// them.
void LogMgr::OpenConsole() {
    DebugConsole* console = DebugConsole::Place();
    engine::SceneObject* o = console->Owner();
    if (!o->GetComponent<ShowFPS>()) o->AddComponent<ShowFPS>();
    if (!o->GetComponent<LogCommand>()) o->AddComponent<LogCommand>();
}

void LogMgr::Awake() {
    IsOpenLogger = engine::PrefStore::Shared().GetInt(kOpenKey, 0) == 1;
    if (IsOpenLogger) {
        OpenConsole();
    } else {
        CustomET::ExtensionTool::DebugOpen(0);
    }
}

void LogMgr::Start() {
    // The handler holds a Ref instead of this, so a drag arriving after the component is gone
    // finds null.
    engine::Ref<LogMgr> self(this);
    CustomET::EventTrigger::Get(Owner())->onDrag = [self](engine::PointerEventData* e) {
        if (LogMgr* m = self.Get()) m->OnDrag(e);
    };
}

void LogMgr::OnDrag(engine::PointerEventData* e) {
    if (!e) return;
    // Down is negative y: a delta of (10, -320) counts, (40, -320) is too far sideways.
    const bool swipe = e->delta.y <= kSwipeDown && std::fabs(e->delta.x) <= kSideways;
    if (!swipe) return;
    if (IsOpenLogger) {
        if (DebugConsole* console = DebugConsole::Existing()) console->visible = !console->visible;
        return;
    }
    IsOpenLogger = true;
    // Awake called this with 0 when the flag was unset, so it comes before the message logged
    // below.
    CustomET::ExtensionTool::DebugOpen(3);
    engine::PrefStore::Shared().SetInt(kOpenKey, 1);
    OpenConsole();
    engine::Log::Info("log is opening");
}

}  // namespace LogSystem
