/*
 * Turns each frame's touches, mouse and keys into calls on the event handlers of UI objects.
 * Update runs Process on the current event system alone; Process feeds each pointer through
 * ProcessPointer, which raycasts once and then handles press, movement and drag, release and
 * scroll in that order. The state of a pointer lives in its pointers_ entry between frames, so a
 * release can be matched with its press. Selection is kept apart from the pointers: a press may
 * change it, and afterwards the selected object gets its update and the navigation keys.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/execute_events.h"

namespace engine {
namespace {

Ref<EventSystem> gCurrent;
constexpr float kDoubleClickTime = 0.3f;

// Finds the nearest object that is both `a` or above it and `b` or above it, by trying a's
// ancestors from the bottom up. Null when either is null or they share no ancestor.
SceneObject* FindCommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->Parent()) {
        for (SceneObject* y = b; y; y = y->Parent()) {
            if (x == y) return x;
        }
    }
    return nullptr;
}

}  // namespace

EventSystem* EventSystem::Current() { return gCurrent.Get(); }

// The system enabled last takes over as the current one.
void EventSystem::OnEnable() { gCurrent = this; }

void EventSystem::OnDisable() {
    // Disabling a system that was already replaced must leave its successor in place.
    if (gCurrent.Get() == this) gCurrent = nullptr;
}

void EventSystem::Update() {
    if (gCurrent.Get() == this) Process();
}

// Collects the graphics under a screen point, frontmost first. The walk goes in drawing order, so
// the list is reversed at the end.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) {
    std::vector<RaycastResult> hits;
    Engine* engine = Engine::Current();
    if (!engine) return hits;
    int depth = 0;
    for (Canvas* canvas : CanvasesInDrawOrder(*engine)) {
        const float k = canvas->ScaleFactor();
        // Frames and clips are in canvas units: at a scale factor of 2, screen x 400 is canvas x
        // 200.
        const Vector2 p = screen / k;
        WalkCanvas(*canvas, [&](Graphic& g, const UiFrame& frame, const std::optional<Rect>& clip) {
            // Counted before the tests below, so depth is the position among all graphics walked,
            // not just those hit.
            ++depth;
            if (!g.raycastTarget) return;
            if (clip && !clip->Contains(p.x, p.y)) return;
            if (!frame.CanvasRect().Contains(p.x, p.y)) return;
            RaycastResult r;
            r.gameObject = g.Owner();
            r.graphic = &g;
            r.sortingOrder = canvas->sortingOrder;
            r.depth = depth;
            r.screenPosition = screen;
            hits.push_back(r);
        });
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Looks up without adding an entry, so an unknown pointer id gives false.
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pointerEnter;
}

// Changes the selection, with null clearing it. OnDeselect runs while the old object is still
// selected, and OnSelect after the new one is stored, so a handler that asks for the selection
// sees the matching object.
void EventSystem::SetSelectedGameObject(SceneObject* object) {
    if (selected_.Get() == object) return;
    BaseEventData data{this, selected_.Get()};
    if (SceneObject* old = selected_.Get()) {
        Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
    }
    selected_ = object;
    data.selectedObject = object;
    if (object) Execute<ISelectHandler>(object, [&](ISelectHandler& h) { h.OnSelect(data); });
}

// Any touch takes precedence over the mouse, which is left unprocessed for that frame.
void EventSystem::Process() {
    // What the pointer is over changes with the input of this frame only.
    if (Input::TouchCount() > 0) {
        for (const Touch& t : Input::Touches()) {
            auto [it, fresh] = pointers_.try_emplace(t.fingerId);
            PointerEventData& data = it->second;
            if (fresh) {
                data.pointerId = t.fingerId;
                // A new pointer starts where it is, so its first delta is zero instead of a jump
                // from the origin.
                data.position = t.position;
            }
            const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            ProcessPointer(data, t.phase == TouchPhase::Began, released, t.position, true, {});
            // Erased last, because ProcessPointer works on this entry by reference. The mouse's
            // entry stays, keeping its hover and click history.
            if (released) pointers_.erase(t.fingerId);
        }
    } else {
        auto [it, fresh] = pointers_.try_emplace(-1);
        PointerEventData& data = it->second;
        if (fresh) data.position = Input::MousePosition();
        ProcessPointer(data, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), Input::MousePosition(), false,
                       Input::MouseScrollDelta());
    }
    // Read after the pointers, so an object selected by a press gets its update in the same frame.
    if (SceneObject* sel = selected_.Get()) {
        BaseEventData data{this, sel};
        ExecuteHierarchy<IUpdateSelectedHandler>(sel, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    }
    if (sendNavigationEvents) SendNavigation();
}

// A press where no select handler is found clears the selection.
void EventSystem::SelectOnPress(SceneObject* current) {
    SceneObject* selectable = GetEventHandler<ISelectHandler>(current);
    if (selectable != selected_.Get()) SetSelectedGameObject(selectable);
}

void EventSystem::ProcessPointer(PointerEventData& data, bool pressed, bool released, Vector2 position, bool isTouch,
                                 Vector2 scroll) {
    data.eventSystem = this;
    // Must come before position is overwritten, as data.position still holds the last frame's
    // value.
    data.delta = position - data.position;
    data.position = position;
    data.scrollDelta = scroll;
    const std::vector<RaycastResult> hits = RaycastAll(position);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    SceneObject* current = data.pointerCurrentRaycast.gameObject.Get();
    Engine* engine = Engine::Current();
    const float now = engine ? static_cast<float>(engine->RealTime()) : 0;

    if (pressed) {
        data.eligibleForClick = true;
        // With a zero delta, ProcessDrag does nothing in the frame of the press.
        data.delta = {};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        SelectOnPress(current);
        // A finger has no hover before it lands, so it enters here for OnPointerEnter to come
        // before OnPointerDown.
        if (isTouch) HandleEnterExit(data, current);

        SceneObject* newPressed =
            ExecuteHierarchy<IPointerDownHandler>(current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        // Without a down handler the click handler takes the press, so an object that handles
        // clicks alone can still be clicked.
        if (!newPressed) newPressed = GetEventHandler<IPointerClickHandler>(current);
        // Time is measured from the previous press: presses on one object at 1.0, 1.2 and 1.6
        // seconds give counts 1, 2 and 1, the last gap being 0.4.
        if (newPressed && newPressed == data.lastPress.Get() && now - data.clickTime < kDoubleClickTime)
            ++data.clickCount;
        else data.clickCount = 1;
        data.clickTime = now;
        data.pointerPress = newPressed;
        data.lastPress = newPressed;
        data.rawPointerPress = current;
        data.pointerDrag = GetEventHandler<IDragHandler>(current);
        if (SceneObject* drag = data.pointerDrag.Get()) {
            // Runs after useDragThreshold was reset above, so a handler can turn the threshold off
            // for this press.
            Execute<IInitializePotentialDragHandler>(
                drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
        }
    }

    // A press and release within one frame skips movement and goes straight to the release.
    if (!pressed || !released) {
        // Held (or hovering): movement, then dragging.
        if (!isTouch || !released) HandleEnterExit(data, current);
        if (data.pointerPress || data.pointerDrag) ProcessDrag(data);
    }

    // The order is up, click or drop, end of drag, then exit; the press and drag fields are
    // cleared only once the handlers that may read them have run.
    if (released) {
        if (SceneObject* press = data.pointerPress.Get()) {
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        }
        SceneObject* clickHandler = GetEventHandler<IPointerClickHandler>(current);
        // Read again, since the OnPointerUp handler receives data and may have changed it.
        SceneObject* press = data.pointerPress.Get();
        // A click needs the release to be over the object that took the press. If a child took the
        // press and its parent handles clicks, the two differ and no click is sent.
        if (press && press == clickHandler && data.eligibleForClick) {
            Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        } else if (data.pointerDrag && data.dragging) {
            // pointerDrag is still set here, so the drop target can read what was dropped.
            ExecuteHierarchy<IDropHandler>(current, [&](IDropHandler& h) { h.OnDrop(data); });
        }
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        if (SceneObject* drag = data.pointerDrag.Get(); drag && data.dragging) {
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
        }
        data.dragging = false;
        data.pointerDrag = nullptr;
        // A lifted finger is over nothing any more; the mouse still hovers.
        HandleEnterExit(data, isTouch ? nullptr : current);
    }

    if (scroll.SqrMagnitude() > 0) {
        ExecuteHierarchy<IScrollHandler>(current, [&](IScrollHandler& h) { h.OnScroll(data); });
    }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    // A pointer held still sends no OnDrag.
    if (!drag || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        const float threshold = static_cast<float>(pixelDragThreshold);
        // Measured from the press point, not from the last frame, and compared as squares: with a
        // threshold of 10, a move of (6, 8) gives 100 and starts the drag, while (6, 7) gives 85
        // and does not.
        const bool far =
            !data.useDragThreshold || (data.position - data.pressPosition).SqrMagnitude() >= threshold * threshold;
        if (!far) return;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        data.dragging = true;
    }
    // When the drag belongs to another object than the press, such as a parent of a button, the
    // pressed one gets its OnPointerUp now and loses its click. Clearing pointerPress makes this
    // happen once per drag.
    if (SceneObject* press = data.pointerPress.Get(); press && press != drag) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Moves the hover from the old object to the new one. Objects above both get no event: going from
// B to its sibling C under A, B exits and C enters while A stays hovered.
void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* newEnter) {
    // With no old or no new object there is no shared branch to keep, so everything still listed
    // as hovered exits.
    if (!newEnter || !data.pointerEnter) {
        for (const Ref<SceneObject>& h : data.hovered) {
            if (SceneObject* o = h.Get())
                Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
        }
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter.Get() == newEnter && newEnter) return;
    SceneObject* commonRoot = FindCommonRoot(data.pointerEnter.Get(), newEnter);
    if (SceneObject* old = data.pointerEnter.Get()) {
        for (SceneObject* t = old; t && t != commonRoot; t = t->Parent()) {
            Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
            // References that have become empty are dropped along with the object just left.
            std::erase_if(data.hovered, [t](const Ref<SceneObject>& h) { return h.Get() == t || !h; });
        }
    }
    data.pointerEnter = newEnter;
    for (SceneObject* t = newEnter; t && t != commonRoot; t = t->Parent()) {
        Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
        data.hovered.emplace_back(t);
    }
}

void EventSystem::SendNavigation() {
    SceneObject* sel = selected_.Get();
    if (!sel) return;
    BaseEventData base{this, sel};
    MoveDirection dir = MoveDirection::None;
    if (Input::GetKeyDown(KeyCode::LeftArrow)) dir = MoveDirection::Left;
    else if (Input::GetKeyDown(KeyCode::RightArrow)) dir = MoveDirection::Right;
    else if (Input::GetKeyDown(KeyCode::UpArrow)) dir = MoveDirection::Up;
    else if (Input::GetKeyDown(KeyCode::DownArrow)) dir = MoveDirection::Down;
    // The key tests form one chain, so at most one move is sent per frame, with left winning over
    // right, up and down.
    if (dir != MoveDirection::None) {
        AxisEventData axis;
        axis.eventSystem = this;
        axis.selectedObject = sel;
        axis.moveDir = dir;
        // Indexed by MoveDirection, so the order must follow the enum: Up is 1 and gives (0, 1).
        // None, 4, would lie past the end and is excluded above.
        static constexpr Vector2 kVectors[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        axis.moveVector = kVectors[static_cast<int>(dir)];
        ExecuteHierarchy<IMoveHandler>(sel, [&](IMoveHandler& h) { h.OnMove(axis); });
    }
    if (Input::GetKeyDown(KeyCode::Return)) {
        ExecuteHierarchy<ISubmitHandler>(sel, [&](ISubmitHandler& h) { h.OnSubmit(base); });
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        ExecuteHierarchy<ICancelHandler>(sel, [&](ICancelHandler& h) { h.OnCancel(base); });
    }
}

}  // namespace engine
