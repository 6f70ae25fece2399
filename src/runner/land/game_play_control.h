#pragma once
// GamePlayControl: the run controller. The run's UI calls its entry points (continue after a
// death, pause, resume, a new run); the dying rabbit ends the run through shutSceneRun. The
// other runner components find the rabbits and scrollers through GamePlayControl.This.

#include "engine/core/component.h"
#include "engine/core/ref.h"

class OverGroundMove;
class RabbitCharacter;
class RoleDistance;
class RadishControl;
class SectionPlayer;
class UIControl;

class GamePlayControl : public engine::Component {
public:
    static GamePlayControl* This();

    engine::Ref<OverGroundMove> mGroundOver;
    engine::Ref<SectionPlayer> mWaterOver;
    engine::Ref<SectionPlayer> mRadishOver;
    engine::Ref<RabbitCharacter> mRabbit;
    engine::Ref<SectionPlayer> mwRabbit;
    engine::Ref<RoleDistance> mDistance;
    engine::Ref<RadishControl> mRadish;
    UIControl* mRabbitUI = nullptr;
    bool mbDie = true;

    void Awake() override;
    void OnDestroy() override;

    void startSceneRun();
    void shutSceneRun(int die);
    void GamePuase();
    void GameSatrt();
    void renewGame();
};
