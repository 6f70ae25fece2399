#pragma once
// TorvaneBehaviour: the base of scene components that want a platform-information object (the
// land scroller asks for one when it is created).

#include "engine/core/component.h"

class PlatformInfo;

class TorvaneBehaviour : public engine::Component {
public:
    // Places the platform-information resource, then makes a new scene object with a
    // PlatformInfo (which places it again when created, and once more here) and returns that
    // component; the caller keeps it. A missing resource only costs the resource manager's
    // warnings.
    PlatformInfo* GetPlatformInfo();
};
