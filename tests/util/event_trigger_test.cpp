// The event trigger on the real pointer event system: input reported as a player would, the
// slots that were called read back in order; and the same slots from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/luabind/lua_state.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "support/engine_fixture.h"
#include "support/ui_place.h"
#include "util/event_trigger.h"
#include "util/extension_tool.h"

namespace {

using CustomET::EventTrigger;
using CustomET::ExtensionTool;
using engine::Input;
using engine::SceneObject;
using engine::Vector2;

// A 200 x 100 screen: "button" covers (10,10)-(60,60), "free" (100,10)-(150,60).
class EventTriggerTest : public testsupport::EngineTest {
public:
    // The pointer is parked at (180,90), outside both boxes, before anything exists to hit, so the
    // first move onto the button is a real enter.
    void SetUp() override {
        Input::MovePointer({180, 90});
        engine::Canvas::SetScreenSize({200, 100});
        canvas = SceneObject::Create("canvas");
        canvas->AddComponent<engine::Canvas>();
        SceneObject::Create("events")->AddComponent<engine::EventSystem>();
        button = Box("button", canvas, {10, 10, 50, 50});
        Box("free", canvas, {100, 10, 50, 50});
    }
    // Input is static state: a button or key still held would carry over into the next test, so it
    // is reset before the engine goes down.
    void TearDown() override {
        Input::Reset();
        EngineTest::TearDown();
    }
    static SceneObject* Box(const char* name, SceneObject* parent, engine::Rect r) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->AddComponent<engine::Image>();
        return testsupport::PlaceUi(o, r);
    }
    // Every slot of the trigger on `o` notes its name when called.
    void Record(SceneObject* o) {
        EventTrigger* t = EventTrigger::Get(o);
        // Makes one recording callback per slot. Only the pointer to the name is captured, which
        // is enough because string literals last for the whole program. On null event data
        // ASSERT_NE leaves the callback at once, so the call is missing from the record as well.
        auto note = [this](const char* what) {
            return [this, what](engine::PointerEventData* d) {
                ASSERT_NE(d, nullptr);
                calls.push_back(what);
            };
        };
        // Plain assignment replaces what a slot held, so calling Record again on the same object
        // still gives one note per event.
        t->onClick = note("click");
        t->onClickNoDrag = note("clickNoDrag");
        t->onClickWithData = note("clickWithData");
        t->onDown = note("down");
        t->onUp = note("up");
        t->onEnter = note("enter");
        t->onExit = note("exit");
        t->onDrag = note("drag");
        t->onBeginDrag = note("beginDrag");
        t->onEndDrag = note("endDrag");
        t->onSelect = [this] { calls.push_back("select"); };
        t->onUpdateSelect = [this] { calls.push_back("updateSelect"); };
        t->onMove = [this](SceneObject* self, engine::AxisEventData* d) {
            // A direction other than Right is recorded with "?", so it can't match the expected
            // "button:moveRight".
            calls.push_back(self->Name() + ":move" + (d->moveDir == engine::MoveDirection::Right ? "Right" : "?"));
        };
    }
    // Reported input takes effect when a frame runs, so the tests follow each step with one call
    // of this.
    void Frame() { Eng().Frame(); }

    std::vector<std::string> calls;
    SceneObject* canvas = nullptr;
    SceneObject* button = nullptr;
};

TEST_F(EventTriggerTest, EachEventCallsItsSlots) {
    // These build steps to be run later: the point is copied into the function, and nothing
    // touches Input until the loop calls it.
    const auto press = [](Vector2 p) { return std::function<void()>([p] { Input::PressPointer(p); }); };
    const auto move = [](Vector2 p) { return std::function<void()>([p] { Input::MovePointer(p); }); };
    const std::function<void()> release = [] { Input::ReleasePointer(); };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> frames;
        // Calls outside this list are dropped before comparing. The click case, for example, also
        // enters the button, but "enter" isn't watched there.
        std::vector<std::string> watched;   // the slots the case looks at
        std::vector<std::string> expected;  // their calls, in order
    };
    const std::vector<std::string> clicks = {"down", "up", "click", "clickNoDrag", "clickWithData"};
    // In the drag case the pointer goes from (20,20) to (40,40), still inside the button, so the
    // release counts as a click as well. The order then matters: up and the click slots come
    // first, endDrag last. In the selection case the press, the release and the arrow key take one
    // frame each, which gives the three updates.
    const std::vector<Case> cases = {
        {"hover in and out", {move({20, 20}), move({180, 90})}, {"enter", "exit"}, {"enter", "exit"}},
        {"a click without a drag calls all three click slots",
         {move({20, 20}), press({20, 20}), release},
         clicks,
         {"down", "up", "click", "clickNoDrag", "clickWithData"}},
        {"a click at the end of a drag skips onClickNoDrag",
         {move({20, 20}), press({20, 20}), move({40, 40}), release},
         {"down", "up", "click", "clickNoDrag", "clickWithData", "beginDrag", "drag", "endDrag"},
         {"down", "beginDrag", "drag", "up", "click", "clickWithData", "endDrag"}},
        {"a press selects; the selected trigger is updated each frame and moved by the arrow keys",
         {press({20, 20}), release, [] { Input::PressKey(engine::KeyCode::RightArrow); }},
         {"select", "updateSelect", "button:moveRight"},
         {"select", "updateSelect", "updateSelect", "updateSelect", "button:moveRight"}},  // one update a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one scene, so each starts from released input and a parked pointer. The
        // extra frame lets the button see the pointer leave before recording starts.
        Input::Reset();
        Input::MovePointer({180, 90});
        Frame();
        // The click cases leave the button selected; without this the press in the last case would
        // not be a new selection.
        if (auto* es = engine::EventSystem::Current()) es->SetSelectedGameObject(nullptr);
        Record(button);
        // Cleared after the parking frame and the deselection, since both can call slots left from
        // the case before.
        calls.clear();
        for (const auto& f : c.frames) {
            f();
            Frame();
            // Lets go of the arrow after its one frame, and does nothing of note for steps that
            // pressed no key.
            Input::ReleaseKey(engine::KeyCode::RightArrow);
        }
        std::vector<std::string> seen;
        for (const std::string& call : calls) {
            // Filters without sorting or merging, so order and repeated calls still count in the
            // comparison.
            if (std::find(c.watched.begin(), c.watched.end(), call) != c.watched.end()) seen.push_back(call);
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(EventTriggerTest, EmptySlotsAreNoOpsAndGetAddsOnce) {
    EventTrigger* t = EventTrigger::Get(button);
    // A second Get must return the component that is there; a second trigger would split the slots
    // between two components.
    EXPECT_EQ(EventTrigger::Get(button), t);
    EXPECT_EQ(button->GetComponents<EventTrigger>().size(), 1u);
    EXPECT_EQ(EventTrigger::Get(nullptr), nullptr);
    Input::PressPointer({20, 20});
    Frame();
    Input::MovePointer({40, 40});
    Frame();
    Input::ReleasePointer();
    Frame();  // nothing set: every event passes without a call or a log line
    EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(EventTriggerTest, ExtensionToolSetsSlotsOnTheObjectOrItsChild) {
    SceneObject* icon = Box("icon", button, {0, 0, 20, 20});
    int clicks = 0, iconDowns = 0;
    engine::BaseEventData* selected = nullptr;
    // The object's own name: the handler goes on the object itself.
    EXPECT_EQ(ExtensionTool::SetClickEventListener(button, "button", [&](engine::PointerEventData*) { ++clicks; }),
              button);
    // "icon" isn't the button's own name, so the child is looked up, gets the handler and is
    // returned.
    EXPECT_EQ(ExtensionTool::SetDownEventListener(button, "icon", [&](engine::PointerEventData*) { ++iconDowns; }),
              icon);
    // This form takes no name and works on the object given. It reuses the trigger made for the
    // down handler, hence the count of one below.
    ExtensionTool::SetSelectEventListener(icon, [&](engine::BaseEventData* d) { selected = d; });
    EXPECT_EQ(icon->GetComponents<EventTrigger>().size(), 1u);

    Input::PressPointer({50, 50});  // over the button only
    Frame();
    Input::ReleasePointer();
    Frame();
    Input::PressPointer({15, 15});  // over the icon: its trigger takes the press and the click
    Frame();
    Input::ReleasePointer();
    Frame();
    // The first press gives the one click. The second lands on the icon, whose trigger takes it,
    // so it raises iconDowns and leaves clicks at 1.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(iconDowns, 1);
    EXPECT_NE(selected, nullptr);

    // A new handler replaces the old one; none clears it.
    ExtensionTool::SetClickEventListener(button, [&](engine::PointerEventData*) { clicks += 10; });
    // A name that isn't found yields a placeholder object. The button's own handler is untouched,
    // as the next click shows.
    EXPECT_EQ(ExtensionTool::SetClickEventListener(button, "missing", nullptr)->Name(), "nullGameObject");
    Input::PressPointer({50, 50});
    Frame();
    Input::ReleasePointer();
    Frame();
    // 1 + 10 = 11; if the old handler were still attached the result would be 12.
    EXPECT_EQ(clicks, 11);
    ExtensionTool::SetClickEventListener(button, nullptr);
    Input::PressPointer({50, 50});
    Frame();
    Input::ReleasePointer();
    Frame();
    EXPECT_EQ(clicks, 11);
}

TEST_F(EventTriggerTest, ScriptsSetSlotsAndReadTheEvent) {
    engine::lua::LuaState lua;
    lua.BindAll();
    lua.SetGlobal("button", button);
    // seen is a global because the handlers and the second script both use it, while t ends with
    // this chunk. OnSubmitPass calls the function it is given straight away, so its note comes
    // before those of the frames below.
    lua.DoString(R"(
        seen = {}
        local t = CustomET.EventTrigger.Get(button)
        assert(CustomET.EventTrigger.Get(button) == t)
        t.onClick = function(e) seen[#seen + 1] = "click " .. e.clickCount .. " " .. e.pointerPress.name end
        t.onDown = function(e) seen[#seen + 1] = "down " .. e.position.x end
        t.onUp = function(e) seen[#seen + 1] = "up" end
        t.onUp = nil
        assert(t.onUp == nil and t.onClick ~= nil)
        CustomET.ExtensionTool.SetEnterEventListener(button, function(e) seen[#seen + 1] = "enter" end)
        CustomET.ExtensionTool.SetExitEventListener(button, function(e) seen[#seen + 1] = "exit" end)
        CustomET.ExtensionTool.SetExitEventListener(button, nil)  -- nil clears the slot
        assert(t.onExit == nil)
        assert(CustomET.ExtensionTool.SetUpEventListener(button, "button", nil) == button)
        CustomET.EventTrigger.OnScrollPass(nil, nil)
        CustomET.EventTrigger.OnSubmitPass(nil, function(e) seen[#seen + 1] = "submit passed" end)
    )");
    Input::MovePointer({20, 20});
    Frame();
    Input::PressPointer({20, 20});
    Frame();
    Input::ReleasePointer();
    Frame();
    // "up" and "exit" are missing because their slots were set to nil. The rest follows the input:
    // x is 20, and one click on the button was made.
    lua.DoString(R"(
        local s = table.concat(seen, ",")
        assert(s == "submit passed,enter,down 20,click 1 button", s)
    )");
}

}  // namespace
