/*
 * Hands the run over from land to water when the "GetChange" message arrives. GetChange starts the
 * transition, places and shows the swimming rabbit, wakes the water root and then has the scroller
 * and the rabbit refresh their values. The land rabbit goes at once, while HideLand keeps the land
 * visible for another half second.
 */
#include "runner/water/control_collide_w.h"

#include "runner/land/game_play_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/ui_control.h"
#include "runner/water/over_water_move.h"
#include "runner/water/water_rabbit_character.h"

void ControlCollideW::OnEnable() {
    if (enabledOnce_) return;
    enabledOnce_ = true;
    waterTran = kEntry;
    mRoleScript = UIControl::This()->GetDistance();
}

bool ControlCollideW::HandleMessage(std::string_view method, std::string_view /*argument*/) {
    if (method != "GetChange") return false;
    GetChange();
    return true;
}

void ControlCollideW::GetChange() {
    ++changes_;
    if (anim && !anim->Enabled()) anim->SetEnabled(true);
    waterTran = kEntry;
    if (anim) anim->SetTrigger("LandToWater");
    if (waterRabbit) {
        // The new parent is set before the position, because kEntry (-100, -45) is a local place
        // and must be measured from that parent.
        if (partobj) waterRabbit->SetParent(partobj->GetTransform(), true);
        waterRabbit->SetLocalPosition(waterTran);
        waterRabbit->Owner()->SetActive(true);
    }
    if (waterObj) waterObj->SetActive(true);
    if (GamePlayControl* game = GamePlayControl::This()) {
        if (auto* water = dynamic_cast<OverWaterMove*>(game->mWaterOver.Get())) water->updateWaterNews();
        if (auto* rabbit = dynamic_cast<WaterRabbitCharacter*>(game->mwRabbit.Get())) rabbit->updateRabbitNews();
    }
    if (mRoleScript) mRoleScript->SetMbDistance(false);
    if (rabObj) rabObj->SetActive(false);
    StartRoutine(HideLand(), "HideLand");
}

engine::Routine ControlCollideW::HideLand() {
    co_await engine::Seconds{0.5f};
    if (landObj) landObj->SetActive(false);
}
