#pragma once
// PlatformInfo: a component that, when created, has the resource manager place the
// platform-information resource ("/GameInfo/PlatformInfo") in the scene. It keeps nothing of
// the placed copy; its owner holds a reference to the component.

#include <string>

#include "engine/core/component.h"

class PlatformInfo : public engine::Component {
public:
    static inline const std::string RESOURCE_PATH = "/GameInfo/PlatformInfo";
    static inline const std::string RESOURCE_NAME = "PlatformInfo";

    // The creation step; it may be run again explicitly.
    void Awake() override;

    // One placement of the resource. A resource that itself holds a PlatformInfo would place
    // itself without end; the copy's own PlatformInfo is refused with an error log instead.
    static void PlaceResource();
};
