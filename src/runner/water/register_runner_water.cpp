// The water section's component types: the door, the swimming rabbit, the water scroller and
// the sea creatures.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/role_distance.h"
#include "runner/land/section_player.h"
#include "runner/water/control_collide_w.h"
#include "runner/water/fish_recover.h"
#include "runner/water/over_water_move.h"
#include "runner/water/sea_creatures.h"
#include "runner/water/shark_script.h"
#include "runner/water/water_rabbit_character.h"

TORVANE_REGISTER_FILE();

namespace {

using engine::ComponentClass;

// Entries with a getter alone expose what the components find for themselves; entries bound to a
// member can also be written. A member not listed here has no bound name.
const engine::Registrar kWaterRegistration([] {
    // GetChange can be called by this name as well as through HandleMessage. A value written to
    // waterTran does not move the entry spot, since GetChange sets it back to kEntry before using
    // it.
    ComponentClass<ControlCollideW>("ControlCollideW")
        .Base<engine::Component>()
        .Field("anim", &ControlCollideW::anim)
        .Field("landObj", &ControlCollideW::landObj)
        .Field("waterObj", &ControlCollideW::waterObj)
        .Field("rabObj", &ControlCollideW::rabObj)
        .Field("waterRabbit", &ControlCollideW::waterRabbit)
        .Field("partobj", &ControlCollideW::partobj)
        .Field("waterTran", &ControlCollideW::waterTran)
        .Property("mRoleScript", [](ControlCollideW* c) { return c->mRoleScript.Get(); })
        .Method("GetChange", &ControlCollideW::GetChange);

    // The state flags can be written from outside, while the linked scripts and msTag can only be
    // read. updateRabbitNews is also what the water door calls at each hand-over, so its bound
    // name and its C++ callers share one path.
    ComponentClass<WaterRabbitCharacter>("WaterRabbitCharacter")
        .Base<SectionPlayer>()
        .Field("mfSpeed", &WaterRabbitCharacter::mfSpeed)
        .Field("mfVelocity", &WaterRabbitCharacter::mfVelocity)
        .Field("mbFish", &WaterRabbitCharacter::mbFish)
        .Field("mbLimit", &WaterRabbitCharacter::mbLimit)
        .Field("mbSuspend", &WaterRabbitCharacter::mbSuspend)
        .Field("mbFishMove", &WaterRabbitCharacter::mbFishMove)
        .Field("mbSwim", &WaterRabbitCharacter::mbSwim)
        .Property("mWaterControlScript", [](WaterRabbitCharacter* r) { return r->mWaterControlScript.Get(); })
        .Property("mSharkScript", [](WaterRabbitCharacter* r) { return r->mSharkScript.Get(); })
        .Property("msTag", [](WaterRabbitCharacter* r) { return r->msTag.Get(); })
        .Method("initialise", &WaterRabbitCharacter::initialise)
        .Method("updateRabbitNews", &WaterRabbitCharacter::updateRabbitNews)
        .Method("SuspendCollider", &WaterRabbitCharacter::SuspendCollider)
        .Method("recoverRabbit", &WaterRabbitCharacter::recoverRabbit);

    // FishSub goes through SetFishSub so that each assigned list is checked before groups are
    // placed from it. The two negative widths are derived again in Awake, so values written before
    // that are lost. iSandPosition and iMounPosition serve as widths at creation and as moving
    // thresholds afterwards: sand reads 2110, then 4220. iFishLastPosition is the fish panel's
    // next mark. LastNum is the newest group and LastDelNum the next to retire, with -1 for none.
    // Writing index shifts the tortoise's entry, which happens only when the count becomes exactly
    // 5.
    ComponentClass<OverWaterMove>("OverWaterMove")
        .Base<SectionPlayer>()
        .Field("SandSub", &OverWaterMove::SandSub)
        .Field("MounSub", &OverWaterMove::MounSub)
        .Field("FishSub", &OverWaterMove::GetFishSub, &OverWaterMove::SetFishSub)
        .Field("iSandPosition", &OverWaterMove::iSandPosition)
        .Field("iSandLastPosition", &OverWaterMove::iSandLastPosition)
        .Field("iMounPosition", &OverWaterMove::iMounPosition)
        .Field("iMounLastPosition", &OverWaterMove::iMounLastPosition)
        .Field("iFishPosition", &OverWaterMove::iFishPosition)
        .Field("iFishLastPosition", &OverWaterMove::iFishLastPosition)
        .Field("mbSpeed", &OverWaterMove::mbSpeed)
        .Field("mSpeed", &OverWaterMove::mSpeed)
        .Field("mfFishSpeed", &OverWaterMove::mfFishSpeed)
        .Field("mfTorSpeed", &OverWaterMove::mfTorSpeed)
        .Field("index", &OverWaterMove::index)
        .Field("LastNum", &OverWaterMove::LastNum)
        .Field("LastDelNum", &OverWaterMove::LastDelNum)
        .Property("sandPanel", [](OverWaterMove* w) { return w->sandPanel.Get(); })
        .Property("mounpanel", [](OverWaterMove* w) { return w->mounpanel.Get(); })
        .Property("fishPanel", [](OverWaterMove* w) { return w->fishPanel.Get(); })
        .Property("mTortoise", [](OverWaterMove* w) { return w->mTortoise.Get(); })
        .Property("mgShark", [](OverWaterMove* w) { return w->mgShark.Get(); })
        .Property("mTorScript", [](OverWaterMove* w) { return w->mTorScript.Get(); })
        .Method("SpeedReduction", &OverWaterMove::SpeedReduction)
        .Method("SpeedUp", &OverWaterMove::SpeedUp)
        .Method("suspendSpeed", &OverWaterMove::suspendSpeed)
        .Method("recoverSpeed", &OverWaterMove::recoverSpeed)
        .Method("updateWaterNews", &OverWaterMove::updateWaterNews);

    // Two of these methods are also called from the water code: updateSharkNews through
    // OverWaterMove::updateWaterNews, and startAlgaCollider when the alga lets the rabbit go. A
    // change to either one's effect therefore reaches those paths as well as callers using the
    // bound name.
    ComponentClass<SharkScript>("SharkScript")
        .Base<engine::Component>()
        .Field("mgLandRabbit", &SharkScript::mgLandRabbit)
        .Field("mgLandOverall", &SharkScript::mgLandOverall)
        .Field("mgWaterOverall", &SharkScript::mgWaterOverall)
        .Field("mfSpeed", &SharkScript::mfSpeed)
        .Field("mfGrade", &SharkScript::mfGrade)
        .Field("mSharkSpeed", &SharkScript::mSharkSpeed)
        .Field("miShark", &SharkScript::miShark)
        .Field("miRandom", &SharkScript::miRandom)
        .Field("m3Shark", &SharkScript::m3Shark)
        .Field("RabbitTran", &SharkScript::RabbitTran)
        .Field("cutSpeed", &SharkScript::cutSpeed)
        .Field("mbAlga", &SharkScript::mbAlga)
        .Field("mbDie", &SharkScript::mbDie)
        .Method("updateSharkNews", &SharkScript::updateSharkNews)
        .Method("SharkSpeedUp", &SharkScript::SharkSpeedUp)
        .Method("algaCollider", &SharkScript::algaCollider)
        .Method("startAlgaCollider", &SharkScript::startAlgaCollider)
        .Method("StartCutSpeed", &SharkScript::StartCutSpeed)
        .Method("biteRabbit", &SharkScript::biteRabbit)
        .Method("startbite", &SharkScript::startbite)
        .Method("closeBite", &SharkScript::closeBite)
        .Method("SharkBite", &SharkScript::SharkBite)
        .Method("WaterToLandRabbit", &SharkScript::WaterToLandRabbit);
    // Bound by type name alone, with no members. The spelling "TummyCollder" is the name to look
    // up.
    ComponentClass<TummyCollder>("TummyCollder").Base<engine::Component>();

    // PlayAnim expects the shark as its argument. Without one the catch still runs, and only the
    // call back to the shark is left out.
    ComponentClass<AlgaScript>("AlgaScript").Base<engine::Component>().Method("PlayAnim", &AlgaScript::PlayAnim);
    // A value written to mOctSpeed lasts only until the next PlayOctAnim, which sets -0.6 and,
    // half a second later, 0.1. The same routine clears mbRun.
    ComponentClass<OctopusScript>("OctopusScript")
        .Base<engine::Component>()
        .Field("mOctSpeed", &OctopusScript::mOctSpeed)
        .Field("mbRun", &OctopusScript::mbRun)
        .Method("PlayOctAnim", &OctopusScript::PlayOctAnim);
    // SwimTime and SwimSpeed are replaced by updateTortoiseNews whenever the skills object exists,
    // so written values last only until the next refresh. That refresh comes at the first enabling
    // and again at each hand-over to the water. RushAnim reads SwimSpeed at once, and the Ride
    // routine it starts takes SwimTime as its wait.
    ComponentClass<TortoiseScript>("TortoiseScript")
        .Base<engine::Component>()
        .Field("mgRabbit", &TortoiseScript::mgRabbit)
        .Field("SwimTime", &TortoiseScript::SwimTime)
        .Field("SwimSpeed", &TortoiseScript::SwimSpeed)
        .Method("updateTortoiseNews", &TortoiseScript::updateTortoiseNews)
        .Method("RushAnim", &TortoiseScript::RushAnim);
    // fishCount is worked out from the list at each read and cast to int from the vector's
    // unsigned size. It is 0 until Awake has recorded the group, and a fish with two colliders
    // counts twice.
    ComponentClass<FishRecover>("FishRecover")
        .Base<engine::Component>()
        .Property("fishCount", [](FishRecover* f) { return static_cast<int>(f->mFish.size()); })
        .Method("initialise", &FishRecover::initialise);
});

}  // namespace
