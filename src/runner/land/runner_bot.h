#pragma once
// RunnerBot: plays the land section by a simple rule, through the same input a player gives:
// it taps to jump when an intact obstacle or a gap comes within reach, holds the glide while
// falling over no ground, and presses the spin button as soon as it shows. It watches for the
// run's first end, for the headless runner and the scenario tests, and notes the sections the
// rabbit passes through (land, water, sky) as the distance tracker follows them.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

class GamePlayControl;

class RunnerBot : public engine::Component {
public:
    // Pixels of the canvas per world unit, and the ground's top in the runway's pixels.
    float mfPixelsPerUnit = 360;
    float mfGroundTop = -250;

    bool Died() const { return died_ >= 0; }
    int DieNumber() const { return died_; }
    int Jumps() const { return jumps_; }
    int Spins() const { return spins_; }
    // The sections visited in order, joined by commas ("land,water,land").
    std::string Sections() const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void NoteSection();
    bool ObstacleAhead(float reach) const;
    bool GroundAt(float worldX) const;

    engine::ListenerId listener_ = 0;
    int died_ = -1;
    int jumps_ = 0, spins_ = 0;
    bool pressed_ = false, gliding_ = false;
    std::vector<std::string> sections_;
};
