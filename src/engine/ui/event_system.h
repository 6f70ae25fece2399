#pragma once
// EventSystem: turns this frame's input into UI events. Each frame (its Update) it hit-tests
// the pointer against the raycast targets of every canvas, front to back (higher canvases
// first, then the graphics drawn last), and sends, to the components that take them
// (event_handlers.h), bubbling from the object hit to the nearest parent that takes the event:
//   enter / exit       as the pointer comes over or leaves objects (each object between the
//                      old and new one and their common parent)
//   down, initialize-potential-drag on press; up, then click (released over the object that
//                      took the press) or drop (released over something else after a drag),
//                      then end-drag
//   begin-drag / drag  once the pointer has moved `pixelDragThreshold` pixels from the press,
//                      then on each movement (data.delta: the movement since the last event);
//                      a drag taken by another object than the press cancels the click
//   scroll             the wheel, to the object under the pointer
//   select / deselect  a press selects the nearest selectable object (ISelectHandler) under
//                      it, or clears the selection; update-selected each frame to the selected
//   move / submit / cancel  arrow keys, Return and Escape, to the selected object
// Touches are pointers of their own (each finger its own data); without touches the mouse is
// the pointer. The event system that was enabled last is the current one; only it works.

#include <map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/event_data.h"

namespace engine {

class EventSystem : public Component {
public:
    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;

    static EventSystem* Current();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    SceneObject* CurrentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(SceneObject* object);

    // Every raycast target under a screen point, front first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);
    // Whether the pointer (the mouse, or the touch `pointerId`) is over a UI object.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    // Works the current input now (Update does this each frame).
    void Process();

private:
    void ProcessPointer(PointerEventData& data, bool pressed, bool released, Vector2 position, bool isTouch,
                        Vector2 scroll);
    void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
    void ProcessDrag(PointerEventData& data);
    void SendNavigation();
    void SelectOnPress(SceneObject* current);

    std::map<int, PointerEventData> pointers_;
    Ref<SceneObject> selected_;
};

}  // namespace engine
