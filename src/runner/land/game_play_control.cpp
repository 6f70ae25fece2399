/*
 * Starts, stops, pauses and renews a run by switching the ground, water, rabbit and distance parts
 * together. The current instance is shared through This(), set in Awake and cleared in OnDestroy.
 * mbDie decides whether a stop is accepted, and both startSceneRun and renewGame arm it again.
 */
#include "runner/land/game_play_control.h"

#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/section_player.h"
#include "runner/land/ui_control.h"

namespace {
engine::Ref<GamePlayControl>& Instance() {
    static engine::Ref<GamePlayControl> instance;
    return instance;
}
}  // namespace

GamePlayControl* GamePlayControl::This() { return Instance().Get(); }

void GamePlayControl::Awake() {
    Instance() = this;
    // UIControl::This() must already give an object here, because the next lines use it without a
    // test.
    mRabbitUI = UIControl::This();
    mDistance = mRabbitUI->GetDistance();
    mRadish = mRabbitUI->GetRadish();
}

void GamePlayControl::OnDestroy() {
    // Clears the reference only if it still points here, so destroying an older instance doesn't
    // drop a newer one.
    if (Instance().Get() == this) Instance().Reset();
}

void GamePlayControl::startSceneRun() {
    // True means a run is going and can still be ended, despite the name.
    mbDie = true;
    if (mGroundOver) {
        mGroundOver->recoverRadish();
        mGroundOver->mGamePlay = true;
    }
    if (mRabbit) mRabbit->SetEnabled(true);
    if (mWaterOver) mWaterOver->SetGamePlay(true);
    if (mwRabbit) mwRabbit->SetGamePlay(true);
    if (mDistance) mDistance->mbStart = true;
    if (mGroundOver) mGroundOver->reviveRabbit();
}

void GamePlayControl::shutSceneRun(int die) {
    // Only the first stop of a run counts; a second one would report another death to the UI.
    if (!mbDie) return;
    if (mGroundOver) {
        mGroundOver->closeRadish();
        mGroundOver->mGamePlay = false;
    }
    if (mWaterOver) mWaterOver->SetGamePlay(false);
    if (mwRabbit) mwRabbit->SetGamePlay(false);
    UIControl::This()->reliveRabbit();
    UIControl::This()->setDieNumber(die);
    if (mDistance) mDistance->mbStart = false;
    mbDie = false;
}

// Leaves mbDie and the water parts as they are, so shutSceneRun still works during a pause.
void GamePlayControl::GamePuase() {
    if (mGroundOver) mGroundOver->mGamePlay = false;
    if (mDistance) mDistance->mbStart = false;
}

void GamePlayControl::GameSatrt() {
    if (mGroundOver) mGroundOver->mGamePlay = true;
    if (mDistance) mDistance->mbStart = true;
}

// Unlike startSceneRun, this resets the runway, radish, distance and rabbits too. It sets neither
// mGamePlay nor mbStart itself.
void GamePlayControl::renewGame() {
    mbDie = true;
    if (mGroundOver) {
        mGroundOver->recoverRadish();
        mGroundOver->renewRunway();
    }
    if (mRadish) mRadish->updateRabbit();
    if (mDistance) mDistance->initialise();
    if (mRabbit) mRabbit->SetEnabled(true);
    if (mWaterOver) mWaterOver->SetGamePlay(true);
    if (mRabbit) mRabbit->initialise();
    if (mwRabbit) mwRabbit->initialise();
    UIControl::This()->renewGame();
    if (mRabbit) mRabbit->updateRabbitNews();
    if (mDistance) mDistance->updateDistanceNews();
}
