#pragma once
// SkeletonFigure: a stand-in for a skeletal-animation library's UI figure: named animations
// with their lengths, played on numbered tracks, looping or once; each track entry raises
// Complete at the end of every pass. No bones are drawn: the figure shows the animation's
// name on a text beside it when there is one.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

struct TrackEntry {
    int trackIndex = 0;
    std::string animation;
    bool loop = false;
    float time = 0;     // into the current pass
    int completed = 0;  // passes finished
    engine::Event<TrackEntry&> Complete;
};

class SkeletonFigure : public engine::Component {
public:
    // Animation name -> length in seconds.
    std::map<std::string, float> animations{
        {"run", 0.8f}, {"attack1", 0.6f}, {"attack2", 0.6f}, {"attack3", 0.6f}, {"attack4", 0.6f}};
    float timeScale = 1;

    // Sets the track's animation (a new entry); null when the figure has no such animation.
    TrackEntry* SetAnimation(int track, const std::string& name, bool loop);
    TrackEntry* GetCurrent(int track);
    std::string CurrentName(int track) const;
    void Update() override;

private:
    std::map<int, std::unique_ptr<TrackEntry>> tracks_;
};
