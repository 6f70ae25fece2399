#pragma once
// SkillsToControl: the runner's progress and upgrade values. It holds the progress record,
// turns its levels into the numbers the runner components read when they are created or
// refreshed, gives the rabbits' state machines the animation sets of the worn dress, and
// saves the record in the preference store. Created before every runner component that reads
// it (it sits on the runner's camera).

#include <array>
#include <memory>
#include <vector>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "runner/land/rabbit_role_news.h"

class SkillsToControl : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::AnimationData>>;
    using OverrideSets = std::vector<std::shared_ptr<engine::AnimatorOverrideController>>;

    static SkillsToControl* This();

    // Scene settings.
    std::vector<engine::Ref<engine::AnimStateMachine>> mAnimators;
    OverrideSets mRabbitAnims, mWaterAnimas, mAlgeAnimas;
    Clips mButterflyAnimas0, mButterflyAnimas1, mButterflyAnimas2, mButterflyAnimas3, mButterflyAnimas4;
    Clips mUmbrellaAnimas0, mUmbrellaAnimas1, mUmbrellaAnimas2, mUmbrellaAnimas3, mUmbrellaAnimas4;
    Clips mGraspAnimas;

    // State.
    std::shared_ptr<RabbitRoleNews> mRabbitRoleNews;
    int miRadishs = 0, miLife = 0, miLenght = 0, miDreesEquip = 0, miUmbrellaEquip = 0;
    float mfRabbitSpeed = 1, mfRabbitJump = 1, mfRabbitFly = 1, mfButterflySpeed = 0.2f;
    float mfOneLifeTime = 1, mfOneLifeSpeed = 0.2f, mfsharkSpeed = 0.5f, mfFishDistance = 0.4f, mfTheRainbow = 1.2f;
    std::shared_ptr<std::array<float, 2>> mfsInterim = std::make_shared<std::array<float, 2>>();
    std::vector<Clips> mButterflyAnimas, mUmbrellaAnimas;
    std::shared_ptr<engine::AnimatorOverrideController> mAnimator;

    void Awake() override;
    void OnDestroy() override;

    // Values read by the runner. The two buffer reads refill and return the same buffer.
    std::shared_ptr<std::array<float, 2>> GetRabbitParameter();
    std::shared_ptr<std::array<float, 2>> GetOneLife();
    float GetRabbitFly() const { return mfRabbitFly; }
    float GetButterflySpeed() const { return mfButterflySpeed; }
    float GetSharkSpeed() const { return mfsharkSpeed; }
    float GetFishDistance() const { return mfFishDistance; }
    float GetMeetTheRainbow() const { return mfTheRainbow; }
    int GetRadishs() const { return miRadishs; }
    int GetLife() const { return miLife; }
    int GetLenght() const { return miLenght; }
    int GetDreesEquip() const { return miDreesEquip; }
    int GetUmbrellaEquip() const { return miUmbrellaEquip; }
    std::shared_ptr<RabbitRoleNews> GetRabbitRolenews() const { return mRabbitRoleNews; }

    // Changes made by the game's screens.
    void AddRadish();
    void AddRadishs(int radish);
    void setRadish(int radish);
    void updateLife(int life);
    void updateLenght(int lenght);
    void AddDrees(int tab);
    void updateDreesEquip(int tab);
    void AddUmbrellaRank(int tab);
    void updateUmbrellaEquip(int tab);
    void AddGradeOneLife();
    void AddGradeFishermen();
    void AddGradeIronMine();
    void AddGradeMeetTheRainbow();
    void AddGradeButterfly();
    void setRoleDistance(const std::shared_ptr<RabbitRoleNews>& role);
    void SetData();
    std::shared_ptr<RabbitRoleNews> GetData() const;

    void initialise();
    void updateAnimators();

private:
    void DreesValues();
    void UmbrellaValue();
    void ButterflyValue();
    void OneLifeValues();
    void SharkValue();
    void FishValue();
    void RainbowValue();
    void TakeCopies();
};
