#pragma once
// SectionPlayer: what the run controller needs of the other sections' scrollers and rabbits
// (the water and sky sections build on the land section, so the land knows them only through
// this): switch their play flag, and put them back to their start for a new run.

#include "engine/core/component.h"

class SectionPlayer : public engine::Component {
public:
    bool mGamePlay = true;
    virtual void SetGamePlay(bool play) { mGamePlay = play; }
    virtual void initialise() {}
};
