/*
 * Advances a clock for each track and raises Complete when a pass ends. SetAnimation puts a fresh
 * entry on a track, and Update moves the entries on by the scaled frame time. Listeners belong to
 * the entry, not the track, so they must be added again after each SetAnimation.
 */
#include "ui/skeleton_figure.h"

#include <memory>

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/ui/text.h"

TrackEntry* SkeletonFigure::SetAnimation(int track, const std::string& name, bool loop) {
    if (!animations.count(name)) {
        engine::Log::Error("SkeletonFigure " + Owner()->Name() + ": no animation " + name);
        return nullptr;
    }
    auto entry = std::make_unique<TrackEntry>();
    entry->trackIndex = track;
    entry->animation = name;
    entry->loop = loop;
    TrackEntry* raw = entry.get();
    // The track owns its entry; an earlier one held here is destroyed together with its listeners.
    tracks_[track] = std::move(entry);
    if (auto* t = GetComponent<engine::Text>()) t->SetText(name);
    return raw;
}

TrackEntry* SkeletonFigure::GetCurrent(int track) {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? nullptr : it->second.get();
}

std::string SkeletonFigure::CurrentName(int track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? std::string() : it->second->animation;
}

void SkeletonFigure::Update() {
    const float dt = engine::Time::DeltaTime() * timeScale;
    for (auto& [index, entry] : tracks_) {
        TrackEntry* e = entry.get();
        const float length = animations.count(e->animation) ? animations[e->animation] : 0;
        e->time += dt;
        if (length > 0 && e->time >= length && (e->loop || e->completed == 0)) {
            // A loop carries the overrun into its next pass: 0.65 s of a 0.6 s animation leaves
            // 0.05.
            e->time = e->loop ? e->time - length : length;
            ++e->completed;
            // A listener may set a new animation on this track, replacing `entry`: keep it alive.
            std::unique_ptr<TrackEntry> keep = std::move(entry);
            keep->Complete.Raise(*keep);
            // An empty slot means no listener set a new animation, so the old entry goes back.
            if (!tracks_[index]) tracks_[index] = std::move(keep);
        }
    }
}
