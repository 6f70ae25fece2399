#pragma once
// OverGroundMove: the land section's world. The rabbit stays put while this moves four layers
// to the left at speeds proportional to one scroll speed, recycles their tiles, fills the
// runway with numbered pieces drawn at random, places the two doors, moves the chaser, and
// rearranges the runway for the hand-overs (flight, water, death, new run).

#include <array>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "engine/physics2d/collider_2d.h"
#include "platform/torvane_behaviour.h"

class RabbitCharacter;
class Runway;
class SkillsToControl;

class OverGroundMove : public TorvaneBehaviour {
public:
    // The fewest runway pieces the numbered uses need (0..39).
    static constexpr int kPieces = 40;

    // Scene settings.
    engine::Ref<engine::Transform> LandOverall, Scenery, Tree, Runway, TopLeaf, Rivers;
    std::vector<engine::Ref<engine::Transform>> ScenerySub, TopLeafSub, TreeSub, RunwaySub;
    engine::Ref<RabbitCharacter> mRabbitScript;
    std::array<float, 3> MovePanelSpeed{0.08f, 0.3f, 1.0f};
    std::array<int, 4> ResetWidth{2150, 1900, 1900, 1395};
    std::array<int, 4> FinallyWidth{-2150, 0, 0, -1395};
    std::array<int, 2> LastNum{0, 0};
    std::array<int, 2> LastDelNum{-1, -1};
    int miStart = 0, miEnd = 35;
    bool mbWater = false;
    int miWater = 0;
    std::array<engine::Vector2, 3> m2sTransform{engine::Vector2{310, -120}, engine::Vector2{810, -120},
                                                engine::Vector2{1590, -120}};
    int miX = 0;

    // Found at creation.
    engine::Ref<engine::Transform> mWaterDoor, mTimeDoor, A_Hua;
    engine::Ref<engine::Collider2D> mWaterToLand;
    engine::Ref<SkillsToControl> mSkillScript;
    engine::Ref<::Runway> mRunway;

    float mfSpeed = 1;
    float mSpeed = 0;
    bool mbSpeedUp = false;
    bool mGamePlay = true;
    float mfWater = 0;
    std::array<engine::Vector2, 2> mv2Vec{};

    void Awake() override;
    void Update() override;

    float AddSpeed(float speed);
    void retardSpeed() { mfSpeed -= 0.3f; }
    void SpeedUp(float speed);
    void recoverRadish();
    void closeRadish();
    void reviveRabbit();
    void renewRunway();
    void initialiseLand();
    void FlyToRun();
    void initialiseWater();
    void dieInitialise();
    void InitializationObject(int x);

    // Whether the scene gave what the runway needs; a refused scene does not scroll.
    bool Usable() const { return usable_; }
    // Runway pieces placed since creation (how far the runs have gone, in pieces).
    int Placements() const { return placements_; }

private:
    void MoveLayers(float dt);
    void Recycle();
    void RecycleTiles(int layer, std::vector<engine::Ref<engine::Transform>>& tiles, engine::Transform* panel);
    void RecycleTrees();
    void RecycleRunway();
    int Draw(int start, int end, int differentFrom) const;
    engine::Transform* Piece(int n) const;
    void ShowPiece(int n, bool shown);
    void PlacePiece(int n, engine::Vector3 at);
    engine::Routine Burst();
    void Refuse(const std::string& why);

    bool usable_ = true;
    int placements_ = 0;
};
