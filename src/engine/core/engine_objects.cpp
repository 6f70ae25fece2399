// Component lifecycle: the per-hook component lists, activation and deactivation, and destroys.
#include <algorithm>
#include <typeindex>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/hook_guard.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Component lists. A list is walked by index over the length it had when the walk began;
// removal leaves an empty slot that is compacted after the walk.

void Engine::Enlist(Component* c) {
    // The hooks its type was found without, looked up once: an object activated again and
    // again (a list's pooled cells) does not look its types up each time. A hook found
    // missing later by another component of the type drops this one at its first call.
    if (!c->typeHooksMerged_) {
        // A set bit h keeps the component out of lists_[h]: a mask of binary 0110 leaves it in the
        // Update and OnGUI lists only. A type not seen before gets 0 and joins all four; a known
        // type keeps its mask.
        c->absentHooks_ |= absentHooks_.try_emplace(std::type_index(typeid(*c)), 0).first->second;
        c->typeHooksMerged_ = true;
    }
    const unsigned char absent = c->absentHooks_;
    for (int h = 0; h < kHookCount; ++h) {
        if (absent & (1u << h)) continue;
        // The remembered index lets LeaveList find the slot without a search. Joining is at the
        // end, so a component enabled again is called after those already listed.
        c->slots_[h] = static_cast<int>(lists_[h].size());
        lists_[h].push_back(c);
    }
}

void Engine::Delist(Component* c) {
    for (int h = 0; h < kHookCount; ++h) LeaveList(c, h);
}

// A slot of -1 means not listed, which makes a second call harmless. The entry is nulled, not
// erased, so other components' slots stay right. A list of 100 slots is compacted at the 65th
// hole, one of 200 at the 101st, and neither during a walk.
void Engine::LeaveList(Component* c, int hook) {
    const int slot = c->slots_[hook];
    if (slot < 0) return;
    lists_[hook][slot] = nullptr;
    c->slots_[hook] = -1;
    // Objects switched on and off between frames (or with no frames run at all) would
    // otherwise grow the list with empty slots until its next walk.
    if (++listHoles_[hook] > 64 && 2 * listHoles_[hook] > lists_[hook].size() && iterating_[hook] == 0)
        CompactList(hook);
}

// Closes the gaps in place and keeps the order: A, null, B becomes A, B, and B's slot goes from 2
// to 1. It moves entries, so it must not run while the list is being walked.
void Engine::CompactList(int hook) {
    auto& list = lists_[hook];
    std::size_t out = 0;
    for (Component* c : list) {
        if (!c) continue;
        c->slots_[hook] = static_cast<int>(out);
        list[out++] = c;
    }
    list.resize(out);
    listHoles_[hook] = 0;
}

void Engine::DropHook(Component* c, int hook) {
    // The component's own mask needs the bit too, because Enlist merges the type's mask into it
    // only once.
    c->absentHooks_ |= static_cast<unsigned char>(1u << hook);
    absentHooks_[std::type_index(typeid(*c))] |= static_cast<unsigned char>(1u << hook);
    LeaveList(c, hook);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Engine::OnComponentAttached(Component* c) {
    if (c->owner_->activeInHierarchy_) ActivateComponent(c);
}

void Engine::ActivateComponent(Component* c) {
    SceneObject* o = c->owner_;
    if (!c->awoken_) {
        // Set before the call, so Awake runs once even if it throws or leads back into this
        // method.
        c->awoken_ = true;
        detail::GuardHook(c, "Awake", [c] { c->Awake(); });
    }
    // Awake may have asked for destruction or switched the object off, so the state is tested
    // again.
    if (!c->Alive() || c->DestroyPending() || !o->activeInHierarchy_) return;
    // A disabled component gets Awake but not OnEnable. live_ can already be true here when Awake
    // changed the enabled state and a nested call did the rest.
    if (!c->enabled_ || c->live_ || !c->IsBehaviour()) return;
    c->live_ = true;
    Enlist(c);
    detail::GuardHook(c, "OnEnable", [c] { c->OnEnable(); });
    // OnEnable may have disabled the component again. The two flags keep Start to one call and one
    // queue entry, however often the component is toggled before it.
    if (c->live_ && !c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        startQueue_.emplace_back(c);
    }
}

void Engine::DeactivateComponent(Component* c) {
    if (!c->live_) return;
    // Cleared before OnDisable, so a nested deactivation returns at once and the hook is not
    // called twice.
    c->live_ = false;
    Delist(c);
    detail::GuardHook(c, "OnDisable", [c] { c->OnDisable(); });
}

void Engine::OnComponentEnabledChanged(Component* c) {
    // On an inactive object only the enabled flag changes; ActivateComponent reads it when the
    // object becomes active.
    if (!c->owner_ || !c->owner_->activeInHierarchy_ || c->DestroyPending()) return;
    if (c->enabled_) {
        ActivateComponent(c);
    } else {
        DeactivateComponent(c);
    }
}

void Engine::RefreshActive(SceneObject* o) {
    const bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : true;
    const bool should = o->activeSelf_ && parentActive && !o->DestroyPending();
    // Children take their state from this value, so when it does not change the whole subtree can
    // be skipped.
    if (should == o->activeInHierarchy_) return;
    o->activeInHierarchy_ = should;
    // Components may be added or the object toggled from inside a hook: walk by index and
    // re-check the object's state before each call.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (!c->Alive() || c->DestroyPending()) continue;
        if (should) {
            // A hook switched the object back, and the nested call has already dealt with the
            // components, so this walk stops.
            if (!o->activeInHierarchy_) break;
            ActivateComponent(c);
        } else {
            if (o->activeInHierarchy_) break;
            // Deactivating the object stops its routines, whereas disabling one component through
            // OnComponentEnabledChanged does not. Timers are not cancelled in either case.
            StopRoutines(c, {}, false);
            DeactivateComponent(c);
        }
    }
    for (std::size_t i = 0; i < o->children_.size(); ++i) RefreshActive(o->children_[i].get());
}

void Engine::Destroy(Object* target, float delay) {
    if (!target || !target->Alive()) return;
    if (delay > 0) {
        // The due time is in game time: a delay of 2 asked at 10 falls due at 12, and a time scale
        // of 0 holds it off. Until then the target is not marked as pending.
        delayedDestroys_.push_back({Ref<Object>(target), gameTime_ + delay});
        return;
    }
    if (target->destroyPending_) return;
    if (dynamic_cast<Transform*>(target)) {
        Log::Error("Destroying a Transform is not allowed; destroy its scene object instead");
        return;
    }
    // The mark shows at once, so FindObjectsOfType skips a pending object although it stays in
    // memory until RunDeferredDestroys. It also keeps a second call from queuing the target twice.
    target->destroyPending_ = true;
    destroyQueue_.emplace_back(target);
}

// Frees the target before returning, so the caller's pointer is then dead. A target already queued
// by Destroy is accepted; its queued reference reads empty later and is skipped.
void Engine::DestroyImmediate(Object* target) {
    if (!target || !target->Alive()) return;
    if (auto* o = dynamic_cast<SceneObject*>(target)) {
        DestroyObjectNow(o);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its scene object instead");
            return;
        }
        DestroyComponentNow(c);
    }
}

void Engine::RunDeferredDestroys() {
    // OnDestroy may destroy more; those go in the same pass.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(destroyQueue_);
        for (auto& ref : batch) {
            Object* t = ref.Get();
            // Empty when an earlier entry of the batch took this one with it, such as a parent
            // freeing its child.
            if (!t) continue;
            if (auto* o = dynamic_cast<SceneObject*>(t)) {
                DestroyObjectNow(o);
            } else if (auto* c = dynamic_cast<Component*>(t)) {
                DestroyComponentNow(c);
            }
        }
    }
}

void Engine::DestroyComponentNow(Component* c) {
    c->destroyPending_ = true;
    StopRoutines(c, {}, false);
    DeactivateComponent(c);
    if (c->awoken_) detail::GuardHook(c, "OnDestroy", [c] { c->OnDestroy(); });
    // After OnDestroy, so that timers added by that hook are cancelled too.
    CancelTimers(c, {}, false);
    SceneObject* o = c->owner_;
    auto& list = o->components_;
    // Looked up only after the hooks, which may have added or removed components and moved the
    // entries.
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
        // componentTags_ runs parallel to components_, so the same index leaves both. This comes
        // first because erasing from the list invalidates the iterator the index is computed from.
        o->componentTags_.erase(o->componentTags_.begin() + (it - list.begin()));
        list.erase(it);
        ++o->componentsVersion_;
    }
}

void Engine::DeactivateForDestroy(SceneObject* o) {
    o->destroyPending_ = true;
    const bool wasActive = o->activeInHierarchy_;
    // Cleared before the hooks run, so enabling a component from OnDisable does nothing; the
    // pending mark above likewise stops RefreshActive from switching the object on again. An
    // object that was already inactive gets no second OnDisable.
    o->activeInHierarchy_ = false;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        StopRoutines(c, {}, false);
        if (wasActive) DeactivateComponent(c);
    }
    for (std::size_t i = 0; i < o->children_.size(); ++i) DeactivateForDestroy(o->children_[i].get());
}

void Engine::DestroyObjectNow(SceneObject* o) {
    if (!o->Alive()) return;
    // The whole subtree is disabled before the first OnDestroy runs.
    DeactivateForDestroy(o);
    // OnDestroy for the whole subtree, parent first, while every object is still in memory.
    std::vector<Ref<Component>> dying;
    o->Walk([&](SceneObject* n) {
        for (const auto& c : n->components_) dying.emplace_back(c.get());
    });
    for (auto& ref : dying) {
        Component* c = ref.Get();
        if (!c) continue;
        c->destroyPending_ = true;
        if (c->awoken_) detail::GuardHook(c, "OnDestroy", [c] { c->OnDestroy(); });
        CancelTimers(c, {}, false);
        // Repeated after DeactivateForDestroy to catch routines that OnDisable or OnDestroy
        // started.
        StopRoutines(c, {}, false);
    }
    if (!o->Alive()) return;
    // A child is owned by its parent's list, a root by its scene's.
    auto& list = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
    if (it != list.end()) list.erase(it);  // frees the subtree
}

void Engine::DontDestroyOnLoad(SceneObject* o) {
    if (!o || !o->Alive()) return;
    if (o->parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects: '" + o->Name() + "'");
        return;
    }
    if (o->scene_ == persistent_.get()) return;
    auto& from = o->scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [o](const auto& p) { return p.get() == o; });
    // Ownership is moved out before the erase, which would otherwise destroy the object.
    auto owned = std::move(*it);
    from.erase(it);
    persistent_->roots_.push_back(std::move(owned));
    Scene* kept = persistent_.get();
    // Descendants carry their own scene pointer, so each is updated; DestroyObjectNow relies on a
    // root's pointer to find the list that owns it.
    o->Walk([kept](SceneObject* n) { n->scene_ = kept; });
}

// Roots that fn appends to the scene being visited are visited too. fn must not load or unload
// scenes, since loaded_ is walked by iterator; callers that run hooks collect references first.
void Engine::ForEachObject(const std::function<void(SceneObject*)>& fn) const {
    auto visit = [&](const Scene* s) {
        if (!s) return;
        for (std::size_t i = 0; i < s->roots_.size(); ++i) s->roots_[i]->Walk(fn);
    };
    for (const auto& s : loaded_) visit(s.get());
    visit(persistent_.get());
}

// ---------------------------------------------------------------------------------------------

void Destroy(Object* target, float delay) { Engine::Get().Destroy(target, delay); }
// Like the other free forms, throws std::logic_error from Engine::Get when no engine exists, even
// for a null target.
void DestroyImmediate(Object* target) { Engine::Get().DestroyImmediate(target); }
void DontDestroyOnLoad(SceneObject* object) { Engine::Get().DontDestroyOnLoad(object); }

}  // namespace engine
