/*
 * Scrolls the land world leftward past a rabbit that keeps its place, and refills it from a fixed
 * stock of tiles and pieces. Awake finds the doors, river and chaser and checks the scene; Update
 * then moves the four layers and recycles what has gone by. Index 0 to 3 in the width arrays means
 * scenery, trees, runway and top leaves. LastNum and LastDelNum hold the numbers ahead and behind;
 * the hand-over methods swap runway pieces directly, so they must keep numbers, visibility and
 * positions in step.
 */
#include "runner/land/over_ground_move.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/runner_space.h"
#include "runner/land/runway.h"
#include "runner/land/skills_to_control.h"

namespace {
constexpr float kChaserBack = 0.6f;    // units per second during a burst
constexpr float kChaserCreep = 0.01f;  // units per second otherwise
constexpr float kBurstSeconds = 1.f;
}  // namespace

void OverGroundMove::Awake() {
    engine::Engine::Get().SetTargetFrameRate(60);
    if (LandOverall) LandOverall->SetLocalPosition({0, 0, 0});
    mSkillScript = SkillsToControl::This();
    if (Runway) {
        mWaterDoor = Runway->Find("WaterDoor");
        mTimeDoor = Runway->Find("TimeDoor");
    }
    if (mWaterDoor) mWaterDoor->Owner()->SetActive(false);
    if (mTimeDoor) mTimeDoor->Owner()->SetActive(false);
    if (mSkillScript) mfSpeed = (*mSkillScript->GetRabbitParameter())[0];
    if (engine::Transform* river = GetTransform()->Find("RunwayPanel/Rivers"))
        mWaterToLand = river->GetComponent<engine::Collider2D>();
    A_Hua = GetTransform()->Find("a_hua");

    // Pieces are addressed by fixed numbers up to 39, so a short or gappy list is refused here
    // instead of leaving holes in the runway later.
    if (!Runway || !Scenery || !Tree || !TopLeaf) {
        Refuse("the four layers must be set");
    } else if (static_cast<int>(RunwaySub.size()) < kPieces) {
        Refuse("the runway needs " + std::to_string(kPieces) + " pieces, the scene has " +
               std::to_string(RunwaySub.size()));
    } else if (ScenerySub.size() < 2 || TopLeafSub.size() < 2) {
        Refuse("the scenery and top-leaf layers need two tiles each");
    } else {
        for (std::size_t i = 0; i < RunwaySub.size(); ++i) {
            if (!RunwaySub[i]) Refuse("runway piece " + std::to_string(i) + " is missing");
        }
    }
}

// Logs the first reason only, since usable_ is already false on later calls. Update tests usable_
// as well as mGamePlay because renewRunway sets mGamePlay again.
void OverGroundMove::Refuse(const std::string& why) {
    if (usable_) engine::Log::Error("OverGroundMove: scene refused: " + why);
    usable_ = false;
    mGamePlay = false;
}

void OverGroundMove::Update() {
    if (mGamePlay && usable_) {
        MoveLayers(engine::Engine::Get().DeltaTime());
        Recycle();
        // Every 50th frame the platform would be asked to give back unreferenced memory; this
        // process frees as it goes, so there is nothing to collect.
    }
    // The chaser does not depend on mGamePlay. It slips back during a burst and creeps forward
    // otherwise.
    if (A_Hua) {
        const float dt = engine::Engine::Get().DeltaTime();
        runner::MoveAlongOwnAxes(A_Hua.Get(), {mbSpeedUp ? -kChaserBack * dt : kChaserCreep * dt, 0, 0});
    }
}

// The top leaves share the runway's factor, so the two move together. With the default factors and
// mfSpeed 6 the layers move 0.48, 1.8, 6 and 6 units per second.
void OverGroundMove::MoveLayers(float dt) {
    const float factors[4] = {MovePanelSpeed[0], MovePanelSpeed[1], MovePanelSpeed[2], MovePanelSpeed[2]};
    engine::Transform* layers[4] = {Scenery.Get(), Tree.Get(), Runway.Get(), TopLeaf.Get()};
    for (int i = 0; i < 4; ++i) runner::MoveAlongOwnAxes(layers[i], {-factors[i] * mfSpeed * dt, 0, 0});
}

void OverGroundMove::Recycle() {
    RecycleTiles(0, ScenerySub, Scenery.Get());
    RecycleTiles(3, TopLeafSub, TopLeaf.Get());
    RecycleTrees();
    RecycleRunway();
}

// Leapfrogs two tiles. With the default widths the scenery first recycles at x -2200: FinallyWidth
// goes from -2150 to -4300, and a tile at 0 jumps by 4300 to stand beyond its partner at 2150.
void OverGroundMove::RecycleTiles(int layer, std::vector<engine::Ref<engine::Transform>>& tiles,
                                  engine::Transform* panel) {
    if (!panel || panel->LocalPosition().x > static_cast<float>(FinallyWidth[layer] - 50)) return;
    FinallyWidth[layer] -= ResetWidth[layer];
    if (tiles.size() < 2 || !tiles[0] || !tiles[1]) return;
    engine::Transform* low =
        tiles[1]->LocalPosition().x < tiles[0]->LocalPosition().x ? tiles[1].Get() : tiles[0].Get();
    low->SetLocalPosition({low->LocalPosition().x + 2.f * static_cast<float>(ResetWidth[layer]), 0, 0});
}

// Picks from start up to end - 1, avoiding differentFrom where possible. A range of 5 to 6 holds
// just 5; if 5 is also the excluded number, redrawing would never finish, so canDiffer is false
// and 5 is returned.
int OverGroundMove::Draw(int start, int end, int differentFrom) const {
    const bool canDiffer = end - start >= 2 || (end - start == 1 && start != differentFrom);
    int n = engine::Random::Range(start, end);
    // With fewer than two candidates the rule cannot hold; the draw stands as it is.
    while (canDiffer && n == differentFrom) n = engine::Random::Range(start, end);
    return n;
}

void OverGroundMove::RecycleTrees() {
    if (!Tree || Tree->LocalPosition().x > static_cast<float>(FinallyWidth[1] - 50)) return;
    // The tree hidden here was placed two recycles ago, so the one still passing stays up. Hiding
    // comes before the draw, so a tree that is drawn again ends up visible at its new place.
    const int count = static_cast<int>(TreeSub.size());
    if (LastDelNum[0] != -1 && LastDelNum[0] < count && TreeSub[static_cast<std::size_t>(LastDelNum[0])])
        TreeSub[static_cast<std::size_t>(LastDelNum[0])]->Owner()->SetActive(false);
    LastDelNum[0] = LastNum[0];
    FinallyWidth[1] -= ResetWidth[1];
    if (count == 0) return;
    const int n = Draw(0, count, LastNum[0]);
    if (engine::Transform* tree = TreeSub[static_cast<std::size_t>(n)].Get()) {
        tree->Owner()->SetActive(true);
        tree->SetLocalPosition({std::fabs(static_cast<float>(FinallyWidth[1])), 0, 0});
    }
    LastNum[0] = n;
}

// Gives null for -1, the mark for no piece behind, so callers can pass LastDelNum unchecked.
engine::Transform* OverGroundMove::Piece(int n) const {
    return n >= 0 && n < static_cast<int>(RunwaySub.size()) ? RunwaySub[static_cast<std::size_t>(n)].Get() : nullptr;
}

void OverGroundMove::ShowPiece(int n, bool shown) {
    if (engine::Transform* p = Piece(n)) p->Owner()->SetActive(shown);
}

void OverGroundMove::PlacePiece(int n, engine::Vector3 at) {
    if (engine::Transform* p = Piece(n)) p->SetLocalPosition(at);
}

// In a fresh run the first step comes at x -50: the piece at 0 becomes the one behind,
// FinallyWidth goes from 0 to -1900 and a new piece is set at 1900. At -1950 the piece at 0 is
// reset and hidden, and the next one goes to 3800.
void OverGroundMove::RecycleRunway() {
    if (!Runway || Runway->LocalPosition().x > static_cast<float>(FinallyWidth[2] - 50)) return;
    if (LastDelNum[1] != -1) {
        InitializationObject(LastDelNum[1]);
        ShowPiece(LastDelNum[1], false);
    }
    LastDelNum[1] = LastNum[1];
    FinallyWidth[2] -= ResetWidth[2];
    if (mbWater) {
        if (miWater == 1) {
            mbWater = false;
            miStart = 0;
            miEnd = 35;
        } else {
            miWater += 1;
        }
    }
    const int n = Draw(miStart, miEnd, LastNum[1]);
    ++placements_;
    LastNum[1] = n;
    ShowPiece(n, true);
    PlacePiece(n, {std::fabs(static_cast<float>(FinallyWidth[2])), 0, 0});
    engine::Transform* piece = Piece(n);
    if (!piece) return;
    // The door is a single object, so it is moved only while switched off; otherwise it would be
    // taken from the piece that holds it. Range(0, 2) gives slot 0 or 1.
    if (n >= 29 && n <= 32 && mWaterDoor && !mWaterDoor->Owner()->ActiveSelf()) {
        miX = engine::Random::Range(0, 2);
        mWaterDoor->Owner()->SetActive(true);
        mWaterDoor->SetParent(piece, false);
        const engine::Vector2 slot = m2sTransform[static_cast<std::size_t>(miX)];
        mWaterDoor->SetLocalPosition({slot.x, slot.y, 0});
    }
    if ((n == 23 || n == 24) && mTimeDoor && !mTimeDoor->Owner()->ActiveSelf()) {
        mTimeDoor->Owner()->SetActive(true);
        mTimeDoor->SetParent(piece, false);
        mTimeDoor->SetLocalPosition({m2sTransform[1].x, m2sTransform[1].y, 0});
    }
}

float OverGroundMove::AddSpeed(float speed) {
    const float before = mfSpeed;
    mfSpeed += speed;
    return before;
}

void OverGroundMove::SpeedUp(float speed) {
    // SpinStep can call this again while a burst is running, and saving then would store the burst
    // speed as the normal one. From speed 1, repeated SpeedUp(6) calls still keep 1 in mSpeed.
    if (!mbSpeedUp) mSpeed = mfSpeed;
    mbSpeedUp = true;
    mfSpeed = speed;
    StartRoutine(Burst(), "SpeedUp");
}

engine::Routine OverGroundMove::Burst() {
    co_await engine::Seconds{kBurstSeconds};
    mbSpeedUp = false;
    // Writes back the speed saved when the burst began, so changes made to mfSpeed meanwhile are
    // dropped.
    mfSpeed = mSpeed;
    if (mRabbitScript) mRabbitScript->CloseRabbitRotate();
}

void OverGroundMove::InitializationObject(int x) {
    engine::Transform* p = Piece(x);
    if (!p) return;
    if (auto* runway = p->Owner()->GetComponent<::Runway>()) {
        mRunway = runway;
        runway->UpdateGameObject();
    }
}

void OverGroundMove::recoverRadish() {
    for (int n : {LastDelNum[1], LastNum[1]}) {
        if (engine::Transform* p = Piece(n)) {
            if (auto* runway = p->Owner()->GetComponent<::Runway>()) runway->startRadish();
        }
    }
}

void OverGroundMove::closeRadish() {
    for (int n : {LastDelNum[1], LastNum[1]}) {
        if (engine::Transform* p = Piece(n)) {
            if (auto* runway = p->Owner()->GetComponent<::Runway>()) runway->closeRadish();
        }
    }
}

// Lays piece 24 in place of the one behind and 23 in place of the one ahead. FinallyWidth is
// untouched, so the next recycle comes where it would have come anyway.
void OverGroundMove::reviveRabbit() {
    engine::Transform* behind = Piece(LastDelNum[1]);
    engine::Transform* ahead = Piece(LastNum[1]);
    const engine::Vector3 p0 = behind ? behind->LocalPosition() : engine::Vector3{};
    const engine::Vector3 p1 = ahead ? ahead->LocalPosition() : engine::Vector3{};
    mv2Vec = {engine::Vector2{p0.x, p0.y}, engine::Vector2{p1.x, p1.y}};
    // With no piece behind (a death right after a new run) only the piece ahead is swapped.
    if (behind) {
        PlacePiece(24, p0);
        InitializationObject(LastDelNum[1]);
        // Hidden first and shown second, so if the old piece is already 24 it ends up visible.
        ShowPiece(LastDelNum[1], false);
        ShowPiece(24, true);
        LastDelNum[1] = 24;
    }
    PlacePiece(23, p1);
    InitializationObject(LastNum[1]);
    ShowPiece(LastNum[1], false);
    ShowPiece(23, true);
    LastNum[1] = 23;
    if (mRabbitScript) mRabbitScript->reviveRabbit();
}

void OverGroundMove::renewRunway() {
    if (Runway) Runway->SetLocalPosition({0, 0, 0});
    if (LastDelNum[1] != -1) {
        ShowPiece(LastDelNum[1], false);
        InitializationObject(LastDelNum[1]);
    }
    LastDelNum[1] = -1;
    ShowPiece(LastNum[1], false);
    InitializationObject(LastNum[1]);
    LastNum[1] = 0;
    ShowPiece(0, true);
    PlacePiece(0, {0, 0, 0});
    // Must go back together with the layer's position. Left at -19000, it would keep a runway
    // restarted at 0 without a new piece until x -19050.
    FinallyWidth[2] = 0;
    mGamePlay = true;
}

// Limits the draw to pieces 37 to 39 and swaps the piece ahead at once. The absolute value of
// FinallyWidth[2] is where that piece already stands, so the new one takes its exact place.
void OverGroundMove::initialiseLand() {
    miStart = 37;
    miEnd = 40;
    ShowPiece(LastNum[1], false);
    const int n = Draw(37, 40, LastNum[1]);
    ShowPiece(n, true);
    PlacePiece(n, {std::fabs(static_cast<float>(FinallyWidth[2])), 0, 0});
    LastNum[1] = n;
}

void OverGroundMove::FlyToRun() {
    miStart = 22;
    miEnd = 25;
    if (LastDelNum[1] >= 37) {
        engine::Transform* behind = Piece(LastDelNum[1]);
        engine::Transform* ahead = Piece(LastNum[1]);
        if (behind && Runway) {
            // How far the piece behind has slid past the origin: at 1900 with the runway at -2400
            // this gives 500. Between 50 and 1300 the piece ahead is exchanged for 23 straight
            // away; outside that span it stays.
            mfWater = -behind->LocalPosition().x - Runway->LocalPosition().x;
            if (mfWater > 50 && mfWater < 1300 && ahead) {
                const engine::Vector3 at = ahead->LocalPosition();
                InitializationObject(LastNum[1]);
                ShowPiece(LastNum[1], false);
                ShowPiece(23, true);
                PlacePiece(23, at);
                LastNum[1] = 23;
            }
        }
    }
    mbWater = true;
}

// Lays the runway as if one recycle had just happened, so the next draw comes at x -1950. Both old
// pieces are hidden before the new ones are shown, in case a number is used again.
void OverGroundMove::initialiseWater() {
    FinallyWidth[2] = -1900;
    if (Runway) Runway->SetLocalPosition({0, 0, Runway->LocalPosition().z});
    for (int n : {LastDelNum[1], LastNum[1]}) {
        InitializationObject(n);
        ShowPiece(n, false);
    }
    LastDelNum[1] = 36;
    ShowPiece(36, true);
    PlacePiece(36, {0, 0, 0});
    LastNum[1] = 24;
    ShowPiece(24, true);
    PlacePiece(24, {1900, 0, 0});
    if (mWaterToLand) mWaterToLand->SetEnabled(false);
}

void OverGroundMove::dieInitialise() {
    if (mWaterToLand) mWaterToLand->SetEnabled(true);
}
