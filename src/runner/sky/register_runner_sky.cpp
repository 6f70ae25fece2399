// The sky section's component types: the time door, the stay timer, the sky scroller and its
// radish groups.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/radish.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/section_player.h"
#include "runner/sky/control_time_door.h"
#include "runner/sky/over_radish_move.h"
#include "runner/sky/sky_to_land.h"

TORVANE_REGISTER_FILE();

namespace {

using engine::ComponentClass;

// The quoted names are what the rest of the game looks up, and they are separate from the C++
// names: a renamed member keeps its bound name only while the string here stays the same.
const engine::Registrar kSkyRegistration([] {
    // The door's found parts go out through getters alone, as plain pointers taken from their Ref,
    // so outside code can read them but not replace them. The scene settings are bound as members
    // and can be written.
    ComponentClass<ControlTimeDoor>("ControlTimeDoor")
        .Base<engine::Component>()
        .Field("LandObj", &ControlTimeDoor::LandObj)
        .Field("RadishObj", &ControlTimeDoor::RadishObj)
        .Field("colObj", &ControlTimeDoor::colObj)
        .Property("anim", [](ControlTimeDoor* d) { return d->anim.Get(); })
        .Property("mSkyToLand", [](ControlTimeDoor* d) { return d->mSkyToLand.Get(); })
        .Method("GoSky", &ControlTimeDoor::GoSky);

    // Timer and SkyToland are bound next to startSkyToLand, so a single tick or a landing can be
    // driven by hand without waiting for the repeating call.
    ComponentClass<SkyToLand>("SkyToLand")
        .Base<engine::Component>()
        .Field("mFTime", &SkyToLand::mFTime)
        .Field("landObj", &SkyToLand::landObj)
        .Field("collider2dObj", &SkyToLand::collider2dObj)
        .Field("mbTime", &SkyToLand::mbTime)
        .Field("RainbowTime", &SkyToLand::RainbowTime)
        .Method("updateNews", &SkyToLand::updateNews)
        .Method("startSkyToLand", &SkyToLand::startSkyToLand)
        .Method("Timer", &SkyToLand::Timer)
        .Method("SkyToland", &SkyToLand::SkyToland);

    // SubEatRadish is bound through its getter and setter rather than as a plain member, so that
    // assigning a list passes through SetSubEatRadish. Binding the vector directly would skip that
    // step.
    ComponentClass<OverRadishMove>("OverRadishMove")
        .Base<SectionPlayer>()
        .Field("SubRadish", &OverRadishMove::SubRadish)
        .Field("SubStar", &OverRadishMove::SubStar)
        .Field("SubCloud", &OverRadishMove::SubCloud)
        .Field("SubEatRadish", &OverRadishMove::GetSubEatRadish, &OverRadishMove::SetSubEatRadish)
        .Field("mfRadishPosition", &OverRadishMove::mfRadishPosition)
        .Field("mfStarPosition", &OverRadishMove::mfStarPosition)
        .Field("mfCloudPosition", &OverRadishMove::mfCloudPosition)
        .Field("mfRadishObjPosition", &OverRadishMove::mfRadishObjPosition)
        .Field("mfRadishObjLastPosition", &OverRadishMove::mfRadishObjLastPosition)
        .Field("LastNum", &OverRadishMove::LastNum)
        .Field("LastDelNum", &OverRadishMove::LastDelNum)
        .Method("updateSkyNews", &OverRadishMove::updateSkyNews);

    // The spelling "mlenght" is part of the bound name and must match its users. It has a getter
    // only.
    ComponentClass<SkyRabbit>("SkyRabbit")
        .Base<engine::Component>()
        .Property("mlenght", [](SkyRabbit* s) { return s->mlenght; })
        .Method("initialise", &SkyRabbit::initialise);
});

}  // namespace
