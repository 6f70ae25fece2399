// The land section's component types (templates, scene files and scripts see each once) and
// the script classes of the run's bridge, the progress record and the level enumerations.
#include <array>
#include <vector>

#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "runner/land/back_groud_move.h"
#include "runner/land/barrier_breaking.h"
#include "runner/land/game_play_control.h"
#include "runner/land/grade.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/rabbit_role_news.h"
#include "runner/land/rabbit_sensors.h"
#include "runner/land/radish.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/runner_bot.h"
#include "runner/land/runner_death_screen.h"
#include "runner/land/runner_hud.h"
#include "runner/land/runway.h"
#include "runner/land/runway_content.h"
#include "runner/land/section_player.h"
#include "runner/land/skills_to_control.h"
#include "runner/land/ui_control.h"

TORVANE_REGISTER_FILE();

namespace {

using engine::ComponentClass;

// Fixed-size settings read and written as lists; a shorter list sets the first entries only.
template <typename T, typename V, std::size_t N>
auto ArrayGet(std::array<V, N> T::*member) {
    // The range constructor copies all N entries into a new vector, so a script holds a snapshot.
    // Changing an element of it leaves the array as it was; the whole list has to be assigned
    // back, which goes through ArraySet.
    return [member](const T& self) { return std::vector<V>((self.*member).begin(), (self.*member).end()); };
}
template <typename T, typename V, std::size_t N>
auto ArraySet(std::array<V, N> T::*member) {
    // The member pointer is captured by value, so the lambda stays valid after ArraySet has
    // returned. The array itself is found through self at each call, which lets one setter serve
    // every instance.
    return [member](T& self, const std::vector<V>& v) {
        // With N = 3 and a list of five, entries 0 to 2 are written and the last two values are
        // dropped. An empty list changes nothing.
        for (std::size_t i = 0; i < N && i < v.size(); ++i) (self.*member)[i] = v[i];
    };
}

// A namespace-scope object, built during static initialisation, so no function has to be called by
// name to hand over these registrations. The strings below are the names scripts use: a C++ member
// can be renamed freely as long as its string stays, while a changed string breaks the scripts
// that use it.
const engine::Registrar kRegistration([] {
    // An enumerator added in C++ has no script name until it gets a line here. Whether a level can
    // be reached is decided elsewhere: AddGradeOneLife passes 3 as the last number, and LevelUp
    // goes no further.
    engine::lua::Enum<GradeOneLife>("GradeOneLife")
        .Value("FIRST", GradeOneLife::FIRST)
        .Value("SECOND", GradeOneLife::SECOND)
        .Value("THREE", GradeOneLife::THREE)
        .Value("FOUR", GradeOneLife::FOUR);
    // The names equal those of GradeOneLife, but the C++ types are distinct, so a value of one
    // does not convert to the other without a cast.
    engine::lua::Enum<GradeFishermen>("GradeFishermen")
        .Value("FIRST", GradeFishermen::FIRST)
        .Value("SECOND", GradeFishermen::SECOND)
        .Value("THREE", GradeFishermen::THREE)
        .Value("FOUR", GradeFishermen::FOUR);
    engine::lua::Enum<GradeIronMine>("GradeIronMine")
        .Value("FIRST", GradeIronMine::FIRST)
        .Value("SECOND", GradeIronMine::SECOND)
        .Value("THREE", GradeIronMine::THREE)
        .Value("FOUR", GradeIronMine::FOUR);
    engine::lua::Enum<GradeMeetTheRainbow>("GradeMeetTheRainbow")
        .Value("FIRST", GradeMeetTheRainbow::FIRST)
        .Value("SECOND", GradeMeetTheRainbow::SECOND)
        .Value("THREE", GradeMeetTheRainbow::THREE)
        .Value("FOUR", GradeMeetTheRainbow::FOUR);
    // One level fewer than the other grades, in step with AddGradeButterfly, which passes 2 as the
    // last number where they pass 3. A fourth level would need both places changed, or it would
    // have a name but not be reached by upgrading.
    engine::lua::Enum<GradeButterfly>("GradeButterfly")
        .Value("FIRST", GradeButterfly::FIRST)
        .Value("SECOND", GradeButterfly::SECOND)
        .Value("THREE", GradeButterfly::THREE);
    engine::lua::Enum<Granule>("Granule")
        .Value("STONE", Granule::STONE)
        .Value("TREE", Granule::TREE)
        .Value("WALL", Granule::WALL);

    // The two ownership lists are returned by value, so a script gets copies, and writing to them
    // marks nothing as owned; AddDrees and AddUmbrellaRank do that. The levels are bound straight
    // to the members: setting meLife leaves miGrade as it was, whereas AddGradeOneLife updates
    // both. voluation is not bound here, so scripts hand over a whole record through
    // setRoleDistance.
    engine::lua::Class<RabbitRoleNews>("RabbitRoleNews")
        .Property("miDrees", [](RabbitRoleNews* r) { return *r->miDrees; })
        .Property("miUmbrellas", [](RabbitRoleNews* r) { return *r->miUmbrellas; })
        .Field("miDreesEquip", &RabbitRoleNews::miDreesEquip)
        .Field("miUmbrellaEquip", &RabbitRoleNews::miUmbrellaEquip)
        .Field("meLife", &RabbitRoleNews::meLife)
        .Field("meFishermen", &RabbitRoleNews::meFishermen)
        .Field("meIron", &RabbitRoleNews::meIron)
        .Field("meMeet", &RabbitRoleNews::meMeet)
        .Field("meButter", &RabbitRoleNews::meButter)
        .Field("miRadish", &RabbitRoleNews::miRadish)
        .Field("miLife", &RabbitRoleNews::miLife)
        .Field("miLenght", &RabbitRoleNews::miLenght)
        .Field("miGrade", &RabbitRoleNews::miGrade)
        .Method("AddDrees", &RabbitRoleNews::AddDrees)
        .Method("AddUmbrellaRank", &RabbitRoleNews::AddUmbrellaRank)
        .Method("changeDreesEquip", &RabbitRoleNews::changeDreesEquip)
        .Method("changeUmbrellaEquip", &RabbitRoleNews::changeUmbrellaEquip)
        .Method("AddGradeOneLife", &RabbitRoleNews::AddGradeOneLife)
        .Method("AddGradeFishermen", &RabbitRoleNews::AddGradeFishermen)
        .Method("AddGradeIronMine", &RabbitRoleNews::AddGradeIronMine)
        .Method("AddGradeMeetTheRainbow", &RabbitRoleNews::AddGradeMeetTheRainbow)
        .Method("AddGradeButterfly", &RabbitRoleNews::AddGradeButterfly);

    // This is evaluated at each read, so a script gets the current instance and not one captured
    // at registration. Assigning mRadish runs SetRadish, but Radish and RabbitCollider keep the
    // counter they fetched in Start and Awake, so a later assignment does not change the reference
    // they hold.
    engine::lua::Class<UIControl>("UIControl")
        .StaticProperty("This", [] { return UIControl::This(); })
        .Property("mDistance", &UIControl::GetDistance, &UIControl::SetDistance)
        .Property("mRadish", &UIControl::GetRadish, &UIControl::SetRadish)
        .Field("mRadishNode", &UIControl::mRadishNode)
        .Method("reliveRabbit", &UIControl::reliveRabbit)
        .Method("renewGame", &UIControl::renewGame)
        .Method("setDieNumber", &UIControl::setDieNumber);

    // Properties such as miLife and methods such as GetLife call the same getter, so either form
    // gives the same answer. These properties have no setter here; changes go through methods such
    // as updateLife. mRabbitRoleNews and GetRabbitRolenews both return the pointer from get(),
    // which adds no owner, so a script must not go on using it after the record has been replaced
    // and released.
    ComponentClass<SkillsToControl>("SkillsToControl")
        .Base<engine::Component>()
        .StaticProperty("This", [] { return SkillsToControl::This(); })
        .Field("mAnimators", &SkillsToControl::mAnimators)
        .ContentField("mRabbitAnims", &SkillsToControl::mRabbitAnims)
        .ContentField("mWaterAnimas", &SkillsToControl::mWaterAnimas)
        .ContentField("mAlgeAnimas", &SkillsToControl::mAlgeAnimas)
        .ContentField("mButterflyAnimas0", &SkillsToControl::mButterflyAnimas0)
        .ContentField("mButterflyAnimas1", &SkillsToControl::mButterflyAnimas1)
        .ContentField("mButterflyAnimas2", &SkillsToControl::mButterflyAnimas2)
        .ContentField("mButterflyAnimas3", &SkillsToControl::mButterflyAnimas3)
        .ContentField("mButterflyAnimas4", &SkillsToControl::mButterflyAnimas4)
        .ContentField("mUmbrellaAnimas0", &SkillsToControl::mUmbrellaAnimas0)
        .ContentField("mUmbrellaAnimas1", &SkillsToControl::mUmbrellaAnimas1)
        .ContentField("mUmbrellaAnimas2", &SkillsToControl::mUmbrellaAnimas2)
        .ContentField("mUmbrellaAnimas3", &SkillsToControl::mUmbrellaAnimas3)
        .ContentField("mUmbrellaAnimas4", &SkillsToControl::mUmbrellaAnimas4)
        .ContentField("mGraspAnimas", &SkillsToControl::mGraspAnimas)
        .Property("mRabbitRoleNews", [](SkillsToControl* s) { return s->mRabbitRoleNews.get(); })
        .Property("miRadishs", &SkillsToControl::GetRadishs)
        .Property("miLife", &SkillsToControl::GetLife)
        .Property("miLenght", &SkillsToControl::GetLenght)
        .Property("miDreesEquip", &SkillsToControl::GetDreesEquip)
        .Property("miUmbrellaEquip", &SkillsToControl::GetUmbrellaEquip)
        .Property("mfRabbitSpeed", [](SkillsToControl* s) { return s->mfRabbitSpeed; })
        .Property("mfRabbitJump", [](SkillsToControl* s) { return s->mfRabbitJump; })
        .Method("GetRabbitParameter",
                [](SkillsToControl* s) {
                    // The result is held in one local so that begin and end belong to the same
                    // sequence. Two separate calls could give iterators into different objects,
                    // which is not a valid range.
                    const auto b = s->GetRabbitParameter();
                    return std::vector<float>(b->begin(), b->end());
                })
        .Method("GetOneLife",
                [](SkillsToControl* s) {
                    // Copied out as above, so editing the returned list does not change the values
                    // held in C++.
                    const auto b = s->GetOneLife();
                    return std::vector<float>(b->begin(), b->end());
                })
        .Method("GetRabbitFly", &SkillsToControl::GetRabbitFly)
        .Method("GetButterflySpeed", &SkillsToControl::GetButterflySpeed)
        .Method("GetSharkSpeed", &SkillsToControl::GetSharkSpeed)
        .Method("GetFishDistance", &SkillsToControl::GetFishDistance)
        .Method("GetMeetTheRainbow", &SkillsToControl::GetMeetTheRainbow)
        .Method("GetRadishs", &SkillsToControl::GetRadishs)
        .Method("GetLife", &SkillsToControl::GetLife)
        .Method("GetLenght", &SkillsToControl::GetLenght)
        .Method("GetDreesEquip", &SkillsToControl::GetDreesEquip)
        .Method("GetUmbrellaEquip", &SkillsToControl::GetUmbrellaEquip)
        .Method("GetRabbitRolenews", [](SkillsToControl* s) { return s->mRabbitRoleNews.get(); })
        .Method("AddRadish", &SkillsToControl::AddRadish)
        .Method("AddRadishs", &SkillsToControl::AddRadishs)
        .Method("setRadish", &SkillsToControl::setRadish)
        .Method("updateLife", &SkillsToControl::updateLife)
        .Method("updateLenght", &SkillsToControl::updateLenght)
        .Method("AddDrees", &SkillsToControl::AddDrees)
        .Method("updateDreesEquip", &SkillsToControl::updateDreesEquip)
        .Method("AddUmbrellaRank", &SkillsToControl::AddUmbrellaRank)
        .Method("updateUmbrellaEquip", &SkillsToControl::updateUmbrellaEquip)
        .Method("AddGradeOneLife", &SkillsToControl::AddGradeOneLife)
        .Method("AddGradeFishermen", &SkillsToControl::AddGradeFishermen)
        .Method("AddGradeIronMine", &SkillsToControl::AddGradeIronMine)
        .Method("AddGradeMeetTheRainbow", &SkillsToControl::AddGradeMeetTheRainbow)
        .Method("AddGradeButterfly", &SkillsToControl::AddGradeButterfly)
        .Method("setRoleDistance",
                [](SkillsToControl* s, RabbitRoleNews* role) {
                    // The shared pointer needs an object of its own, since wrapping the script's
                    // raw pointer would give it a second owner. The copy is memberwise: levels,
                    // counts and worn items are separate, but both ownership lists are the same
                    // vectors as in role, so a later AddDrees on either record is seen in both. A
                    // null role is ignored and the current record stays.
                    if (role) s->setRoleDistance(std::make_shared<RabbitRoleNews>(*role));
                })
        .Method("LoadData", [](SkillsToControl* s) { s->setRoleDistance(s->GetData()); })
        .Method("SetData", &SkillsToControl::SetData);

    // These fields are live state of the collecting flight. While mbFirst is false, EatRadish
    // returns at once. Collect saves the start position in mv3Tran and restores it at the end, so
    // a write during the flight changes where the radish is put back. It reads mv3Target anew each
    // frame, so a write there redirects the flight. startUpdateRadish shows the sprite and leaves
    // mbFirst alone.
    ComponentClass<Radish>("Radish")
        .Base<engine::Component>()
        .Field("mbFirst", &Radish::mbFirst)
        .Field("mv3Tran", &Radish::mv3Tran)
        .Field("mv3Target", &Radish::mv3Target)
        .Method("EatRadish", &Radish::EatRadish)
        .Method("startUpdateRadish", &Radish::startUpdateRadish);

    ComponentClass<SectionPlayer>("SectionPlayer")
        .Base<engine::Component>()
        .Field("mGamePlay", &SectionPlayer::mGamePlay);

    // mDistance and mRadish are handed out as plain pointers with no setter, while mRabbit can be
    // assigned. RadishCollider and FitControl copy mRabbit in their Start, so a rabbit assigned
    // after that does not reach them.
    ComponentClass<GamePlayControl>("GamePlayControl")
        .Base<engine::Component>()
        .StaticProperty("This", [] { return GamePlayControl::This(); })
        .Field("mGroundOver", &GamePlayControl::mGroundOver)
        .Field("mWaterOver", &GamePlayControl::mWaterOver)
        .Field("mRadishOver", &GamePlayControl::mRadishOver)
        .Field("mRabbit", &GamePlayControl::mRabbit)
        .Field("mwRabbit", &GamePlayControl::mwRabbit)
        .Property("mDistance", [](GamePlayControl* g) { return g->mDistance.Get(); })
        .Property("mRadish", [](GamePlayControl* g) { return g->mRadish.Get(); })
        .Field("mbDie", &GamePlayControl::mbDie)
        .Method("startSceneRun", &GamePlayControl::startSceneRun)
        .Method("shutSceneRun", &GamePlayControl::shutSceneRun)
        .Method("GamePuase", &GamePlayControl::GamePuase)
        .Method("GameSatrt", &GamePlayControl::GameSatrt)
        .Method("renewGame", &GamePlayControl::renewGame);

    // mbDistance, mbRadish and mbStart can be written directly or through their SetMb methods; a
    // direct write does not run the method. mfSpeeds passes through the list helpers, so a script
    // changes one speed by reading the list, editing it and assigning it back.
    ComponentClass<RoleDistance>("RoleDistance")
        .Base<engine::Component>()
        .Field("mtRunway", &RoleDistance::mtRunway)
        .Field("mtWater", &RoleDistance::mtWater)
        .Field("mtRadish", &RoleDistance::mtRadish)
        .Field("mbDistance", &RoleDistance::mbDistance)
        .Field("mbRadish", &RoleDistance::mbRadish)
        .Field("mbStart", &RoleDistance::mbStart)
        .Field("miDistance", &RoleDistance::miDistance)
        .Field("miRecord", &RoleDistance::miRecord)
        .Field("miGrade", &RoleDistance::miGrade)
        .Field("miLength", &RoleDistance::miLength)
        .Field("x", &RoleDistance::x)
        .Field("m", &RoleDistance::m)
        .Field("mfSpeed", &RoleDistance::mfSpeed)
        .Field("mfSpeeds", ArrayGet(&RoleDistance::mfSpeeds), ArraySet(&RoleDistance::mfSpeeds))
        .Method("initialise", &RoleDistance::initialise)
        .Method("updateDistanceNews", &RoleDistance::updateDistanceNews)
        .Method("setRunwaySpeed", &RoleDistance::setRunwaySpeed)
        .Method("updateSpeed", &RoleDistance::updateSpeed)
        .Method("SetMbDistance", &RoleDistance::SetMbDistance)
        .Method("SetMbRadish", &RoleDistance::SetMbRadish)
        .Method("SetMbStart", &RoleDistance::SetMbStart)
        .Method("GetLenght", &RoleDistance::GetLenght);

    // Writing the counts directly does not refresh the label, bar or button. If a script sets
    // miRadish to 12, AddRadishs returns early and the button stays as it was until StartUIButton
    // is called. GetRadish returns the run total miWholeRadish, not the bar count. msRabbitScript
    // is not looked up in Awake, and while it is empty a full bar shows the button without arming
    // the spin.
    ComponentClass<RadishControl>("RadishControl")
        .Base<engine::Component>()
        .Field("miWholeRadish", &RadishControl::miWholeRadish)
        .Field("miRadish", &RadishControl::miRadish)
        .Field("mfEnergy", &RadishControl::mfEnergy)
        .Field("mbWater", &RadishControl::mbWater)
        .Field("msRabbitScript", &RadishControl::msRabbitScript)
        .Field("mWaterRabbitScript", &RadishControl::mWaterRabbitScript)
        .Method("AddRadish", &RadishControl::AddRadish)
        .Method("AddRadishs", &RadishControl::AddRadishs)
        .Method("initialiseRadish", &RadishControl::initialiseRadish)
        .Method("updateRabbit", &RadishControl::updateRabbit)
        .Method("initialise", &RadishControl::initialise)
        .Method("runRunway", &RadishControl::runRunway)
        .Method("StartUIButton", &RadishControl::StartUIButton)
        .Method("GetRadish", &RadishControl::GetRadish);

    // Scripts enter through the same methods as the sensors: RadishCollider calls startPanda,
    // StartButterfly, RabbitDeath3 and WaterToRunway, FitControl calls ThrowRabbit, and
    // RadishControl arms the spin with setRotateSwitch. A script call skips the sensor's own
    // checks; RabbitDeath3, for example, then runs without a look at the mbDie latch that guards
    // the water contact.
    ComponentClass<RabbitCharacter>("RabbitCharacter")
        .Base<engine::Component>()
        .Field("mCamera", &RabbitCharacter::mCamera)
        .Field("mGroundTransform", &RabbitCharacter::mGroundTransform)
        .Field("mv2Force", &RabbitCharacter::mv2Force)
        .Field("mv2Rotate", &RabbitCharacter::mv2Rotate)
        .Field("mv2Bounding", &RabbitCharacter::mv2Bounding)
        .Field("mfFly", &RabbitCharacter::mfFly)
        .Field("mfButterfly", &RabbitCharacter::mfButterfly)
        .Field("mbGround", &RabbitCharacter::mbGround)
        .Field("mbDrop", &RabbitCharacter::mbDrop)
        .Field("mbSan", &RabbitCharacter::mbSan)
        .Field("mFit", &RabbitCharacter::mFit)
        .Field("mbFirst", &RabbitCharacter::mbFirst)
        .Field("mbJump", &RabbitCharacter::mbJump)
        .Field("mbFly", &RabbitCharacter::mbFly)
        .Field("mbRotate", &RabbitCharacter::mbRotate)
        .Field("mbRotateSwitch", &RabbitCharacter::mbRotateSwitch)
        .Field("mbRotateJump", &RabbitCharacter::mbRotateJump)
        .Field("mbJumpSwitch", &RabbitCharacter::mbJumpSwitch)
        .Field("mbDie", &RabbitCharacter::mbDie)
        .Field("mbDieTag", &RabbitCharacter::mbDieTag)
        .Field("mbPanda", &RabbitCharacter::mbPanda)
        .Field("mfHeight", &RabbitCharacter::mfHeight)
        .Field("mfDropdetection", &RabbitCharacter::mfDropdetection)
        .Method("initialise", &RabbitCharacter::initialise)
        .Method("updateRabbitNews", &RabbitCharacter::updateRabbitNews)
        .Method("reviveRabbit", &RabbitCharacter::reviveRabbit)
        .Method("setRotateSwitch", &RabbitCharacter::setRotateSwitch)
        .Method("getRabbitRotateStatus", &RabbitCharacter::getRabbitRotateStatus)
        .Method("CloseRabbitRotate", &RabbitCharacter::CloseRabbitRotate)
        .Method("RabbitDeath1", &RabbitCharacter::RabbitDeath1)
        .Method("RabbitDeath2", &RabbitCharacter::RabbitDeath2)
        .Method("RabbitDeath3", &RabbitCharacter::RabbitDeath3)
        .Method("startPanda", &RabbitCharacter::startPanda)
        .Method("StartButterfly", &RabbitCharacter::StartButterfly)
        .Method("ThrowRabbit", &RabbitCharacter::ThrowRabbit)
        .Method("WaterToRunway", &RabbitCharacter::WaterToRunway)
        .Method("startBoundingBed", &RabbitCharacter::startBoundingBed)
        .Method("JumpRabbit", &RabbitCharacter::JumpRabbit)
        .Method("initialiseWaterToLandRabbit", &RabbitCharacter::initialiseWaterToLandRabbit);

    // mStump and mRabbit are exposed because Awake does not find them. mRabbit is a scene object
    // here, switched off on a stump and on again after it, unlike the RabbitCharacter reference of
    // that name in RadishCollider and FitControl.
    ComponentClass<RabbitCollider>("RabbitCollider")
        .Base<engine::Component>()
        .Field("mbDieFirst", &RabbitCollider::mbDieFirst)
        .Field("mStump", &RabbitCollider::mStump)
        .Field("mRabbit", &RabbitCollider::mRabbit)
        .Method("initialiseDie", &RabbitCollider::initialiseDie);
    // This latch is separate from the one of the same name in RabbitCollider, so a trip and a body
    // hit are limited independently and each needs its own initialiseDie.
    ComponentClass<DieCollider>("DieCollider")
        .Base<engine::Component>()
        .Field("mbDieFirst", &DieCollider::mbDieFirst)
        .Method("initialiseDie", &DieCollider::initialiseDie);
    // The two latches work as a pair. initialiseDie sets them to true and false, so water kills;
    // RunwayToWater sets false and true, so the next water contact returns the rabbit to the
    // runway. A script that writes one field alone should keep in mind that mbDie is tested first.
    ComponentClass<RadishCollider>("RadishCollider")
        .Base<engine::Component>()
        .Field("mbDie", &RadishCollider::mbDie)
        .Field("mbWater", &RadishCollider::mbWater)
        .Method("initialiseDie", &RadishCollider::initialiseDie)
        .Method("RunwayToWater", &RadishCollider::RunwayToWater);
    // Has no latch to reset, so no members are bound; the type is still registered so that
    // templates and scene files can name it.
    ComponentClass<RotateCollider>("RotateCollider").Base<engine::Component>();
    // Unlike the other sensors its latch starts false, so obstacles break without throwing the
    // rabbit until initialize is called. Water clears the latch again.
    ComponentClass<FitControl>("FitControl")
        .Base<engine::Component>()
        .Field("mbDieFirst", &FitControl::mbDieFirst)
        .Method("initialize", &FitControl::initialize)
        .Method("Water", &FitControl::Water);
    // The call is forwarded to the obstacle found in Awake and does nothing if none was found.
    // DieCollider's latch is not consulted on this route.
    ComponentClass<BarrierDieCollider>("BarrierDieCollider")
        .Base<engine::Component>()
        .Method("startDieRabbit", &BarrierDieCollider::startDieRabbit);

    // The base is TorvaneBehaviour here, where the other components name engine::Component. The
    // array settings are exchanged as whole lists, so assigning to one element of LastNum in a
    // script changes the script's copy and not the component.
    ComponentClass<OverGroundMove>("OverGroundMove")
        .Base<TorvaneBehaviour>()
        .Field("LandOverall", &OverGroundMove::LandOverall)
        .Field("Scenery", &OverGroundMove::Scenery)
        .Field("Tree", &OverGroundMove::Tree)
        .Field("Runway", &OverGroundMove::Runway)
        .Field("TopLeaf", &OverGroundMove::TopLeaf)
        .Field("Rivers", &OverGroundMove::Rivers)
        .Field("ScenerySub", &OverGroundMove::ScenerySub)
        .Field("TopLeafSub", &OverGroundMove::TopLeafSub)
        .Field("TreeSub", &OverGroundMove::TreeSub)
        .Field("RunwaySub", &OverGroundMove::RunwaySub)
        .Field("mRabbitScript", &OverGroundMove::mRabbitScript)
        .Field("MovePanelSpeed", ArrayGet(&OverGroundMove::MovePanelSpeed), ArraySet(&OverGroundMove::MovePanelSpeed))
        .Field("ResetWidth", ArrayGet(&OverGroundMove::ResetWidth), ArraySet(&OverGroundMove::ResetWidth))
        .Field("FinallyWidth", ArrayGet(&OverGroundMove::FinallyWidth), ArraySet(&OverGroundMove::FinallyWidth))
        .Field("LastNum", ArrayGet(&OverGroundMove::LastNum), ArraySet(&OverGroundMove::LastNum))
        .Field("LastDelNum", ArrayGet(&OverGroundMove::LastDelNum), ArraySet(&OverGroundMove::LastDelNum))
        .Field("miStart", &OverGroundMove::miStart)
        .Field("miEnd", &OverGroundMove::miEnd)
        .Field("mbWater", &OverGroundMove::mbWater)
        .Field("miWater", &OverGroundMove::miWater)
        .Field("m2sTransform", ArrayGet(&OverGroundMove::m2sTransform), ArraySet(&OverGroundMove::m2sTransform))
        .Field("miX", &OverGroundMove::miX)
        .Field("mfSpeed", &OverGroundMove::mfSpeed)
        .Field("mSpeed", &OverGroundMove::mSpeed)
        .Field("mbSpeedUp", &OverGroundMove::mbSpeedUp)
        .Field("mGamePlay", &OverGroundMove::mGamePlay)
        .Field("mfWater", &OverGroundMove::mfWater)
        .Method("AddSpeed", &OverGroundMove::AddSpeed)
        .Method("retardSpeed", &OverGroundMove::retardSpeed)
        .Method("SpeedUp", &OverGroundMove::SpeedUp)
        .Method("recoverRadish", &OverGroundMove::recoverRadish)
        .Method("closeRadish", &OverGroundMove::closeRadish)
        .Method("reviveRabbit", &OverGroundMove::reviveRabbit)
        .Method("renewRunway", &OverGroundMove::renewRunway)
        .Method("initialiseLand", &OverGroundMove::initialiseLand)
        .Method("FlyToRun", &OverGroundMove::FlyToRun)
        .Method("initialiseWater", &OverGroundMove::initialiseWater)
        .Method("dieInitialise", &OverGroundMove::dieInitialise)
        .Method("InitializationObject", &OverGroundMove::InitializationObject);

    ComponentClass<Runway>("Runway")
        .Base<engine::Component>()
        .Method("UpdateGameObject", &Runway::UpdateGameObject)
        .Method("startRadish", &Runway::startRadish)
        .Method("closeRadish", &Runway::closeRadish);
    ComponentClass<ParticleScript>("ParticleScript")
        .Base<engine::Component>()
        .Field("RockParticle", &ParticleScript::RockParticle)
        .Method("ShowParticle", &ParticleScript::ShowParticle);
    // The two death methods belong to different contacts: startDieRabbit is reached through the
    // trip area's relay, startDie2Rabbit from a solid hit on the body collider. startBrokenEffect
    // serves the spin and the butterfly flight, and those sensors may call it for each obstacle
    // they touch.
    ComponentClass<BarrierBreaking>("BarrierBreaking")
        .Base<engine::Component>()
        .Field("meGranule", &BarrierBreaking::meGranule)
        .Field("mcDieCollider", &BarrierBreaking::mcDieCollider)
        .Field("mSonSprite", &BarrierBreaking::mSonSprite)
        .Field("mbCollider", &BarrierBreaking::mbCollider)
        .Method("startBrokenEffect", &BarrierBreaking::startBrokenEffect)
        .Method("startUpdateNews", &BarrierBreaking::startUpdateNews)
        .Method("startDieRabbit", &BarrierBreaking::startDieRabbit)
        .Method("startDie2Rabbit", &BarrierBreaking::startDie2Rabbit);
    // The argument is the rabbit that landed; RabbitCollider makes the call only when it has one.
    ComponentClass<Trampoline>("Trampoline")
        .Base<engine::Component>()
        .Method("PlayAnimation", &Trampoline::PlayAnimation);
    ComponentClass<LotusLeafScript>("LotusLeafScript")
        .Base<engine::Component>()
        .Field("mbFirst", &LotusLeafScript::mbFirst)
        .Method("playAnim", &LotusLeafScript::playAnim)
        .Method("startUpdateRadish", &LotusLeafScript::startUpdateRadish);
    // RabbitCollider calls ShowIsTrigger on contact with the stumpover object, after the rabbit
    // has been enabled and shown again.
    ComponentClass<InitializeStump>("InitializeStump")
        .Base<engine::Component>()
        .Field("mpObjEnter", &InitializeStump::mpObjEnter)
        .Field("mpObjOut", &InitializeStump::mpObjOut)
        .Method("ShowIsTrigger", &InitializeStump::ShowIsTrigger);
    // RabbitCollider looks for this component on the flashPanel child three levels up and plays it
    // at both the water door and the time door.
    ComponentClass<FlashScript>("FlashScript")
        .Base<engine::Component>()
        .Field("mfTime", &FlashScript::mfTime)
        .Method("PlayFlashAnim", &FlashScript::PlayFlashAnim);
    ComponentClass<BackGroudMove>("BackGroudMove")
        .Base<engine::Component>()
        .Field("focusTarget", &BackGroudMove::focusTarget)
        .Field("parallaxScale", &BackGroudMove::parallaxScale)
        .Field("X_Move", &BackGroudMove::X_Move)
        .Field("Y_Move", &BackGroudMove::Y_Move)
        .Field("camPos", &BackGroudMove::camPos);
    ComponentClass<RunnerHud>("RunnerHud")
        .Base<engine::Component>()
        .Field("distance", &RunnerHud::distance)
        .Field("radish", &RunnerHud::radish)
        .Field("radishNode", &RunnerHud::radishNode);
    // panel, revive and renew are each registered twice under one name, as a content field on the
    // member and as a property with accessors. A rename has to change both lines, or content and
    // scripts would use different names. Assigning through the property runs the setter, for
    // example SetPanel.
    ComponentClass<RunnerDeathScreen>("RunnerDeathScreen")
        .Base<engine::Component>()
        .ContentField("panel", &RunnerDeathScreen::panel)
        .Property("panel", &RunnerDeathScreen::GetPanel, &RunnerDeathScreen::SetPanel)
        .Field("title", &RunnerDeathScreen::title)
        .Field("score", &RunnerDeathScreen::score)
        .ContentField("revive", &RunnerDeathScreen::revive)
        .ContentField("renew", &RunnerDeathScreen::renew)
        .Property("revive", &RunnerDeathScreen::GetRevive, &RunnerDeathScreen::SetRevive)
        .Property("renew", &RunnerDeathScreen::GetRenew, &RunnerDeathScreen::SetRenew)
        .Property("shown", &RunnerDeathScreen::Shown)
        .Method("Revive", &RunnerDeathScreen::Revive)
        .Method("Renew", &RunnerDeathScreen::Renew);
    // died and jumps have getters alone, so a script can watch the bot's result but not set it;
    // the two measurements are plain fields and can be tuned.
    ComponentClass<RunnerBot>("RunnerBot")
        .Base<engine::Component>()
        .Field("mfPixelsPerUnit", &RunnerBot::mfPixelsPerUnit)
        .Field("mfGroundTop", &RunnerBot::mfGroundTop)
        .Property("died", &RunnerBot::Died)
        .Property("jumps", &RunnerBot::Jumps);
    ComponentClass<SceneMove>("SceneMove")
        .Base<engine::Component>()
        .Field("landScene", &SceneMove::landScene)
        .Field("waterScene", &SceneMove::waterScene);
});

}  // namespace
