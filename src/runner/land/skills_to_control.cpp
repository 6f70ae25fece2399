/*
 * Keeps one progress record and what follows from it: table values for the runner, plain copies
 * for the getters and animation overrides for the worn dress. A change goes to the record first,
 * then to the values or copies that depend on it, and finally to the preference store or the
 * animators where the method calls for it. Awake creates the record, and the other methods
 * dereference it without a check. GetData only builds a separate record from the store; it takes
 * effect once it is passed to setRoleDistance.
 */
#include "runner/land/skills_to_control.h"

#include <string>

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"

namespace {

engine::Ref<SkillsToControl>& Instance() {
    static engine::Ref<SkillsToControl> instance;
    return instance;
}

// The value of `level` in `table`; a level outside it leaves `value` as it was.
template <std::size_t N>
void Pick(const float (&table)[N], int level, float& value) {
    // The bounds test lets unchecked stored levels through: level 3 in the three-entry kButterfly
    // leaves the previous speed standing instead of reading past the table.
    if (level >= 0 && level < static_cast<int>(N)) value = table[level];
}

// The worn dress indexes both dress tables, so they must keep the same length and order. Dress 2,
// for example, gives speed 0.8 and jump 1.2.
constexpr float kDreesSpeed[] = {1.0f, 0.8f, 0.8f, 0.7f, 0.6f};
constexpr float kDreesJump[] = {1.0f, 1.0f, 1.2f, 1.3f, 1.4f};
constexpr float kUmbrella[] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f};
constexpr float kButterfly[] = {0.2f, 0.3f, 0.4f};
constexpr float kOneLifeTime[] = {1.0f, 1.5f, 2.0f, 2.5f};
constexpr float kOneLifeSpeed[] = {0.2f, 0.4f, 0.6f, 0.8f};
constexpr float kShark[] = {0.5f, 0.4f, 0.3f, 0.2f};
constexpr float kFish[] = {0.4f, 0.3f, 0.2f, 0.1f};
constexpr float kRainbow[] = {1.2f, 1.4f, 1.6f, 1.8f};

template <typename V>
const V* At(const std::vector<V>& list, int i) {
    // The pointer leads into the list itself and is good only while the list is not resized. Null
    // for an index outside the list lets callers chain lookups with plain if tests.
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

SkillsToControl* SkillsToControl::This() { return Instance().Get(); }

void SkillsToControl::Awake() {
    // The scene fills five separate lists; they are copied into one table so that updateAnimators
    // can index by dress first and by level or umbrella second. Later edits to the single lists do
    // not reach the table.
    mButterflyAnimas = {mButterflyAnimas0, mButterflyAnimas1, mButterflyAnimas2, mButterflyAnimas3, mButterflyAnimas4};
    mUmbrellaAnimas = {mUmbrellaAnimas0, mUmbrellaAnimas1, mUmbrellaAnimas2, mUmbrellaAnimas3, mUmbrellaAnimas4};
    Instance() = this;
    // Must come before initialise and updateAnimators, since both read the record.
    mRabbitRoleNews = std::make_shared<RabbitRoleNews>();
    initialise();
    updateAnimators();
}

void SkillsToControl::OnDestroy() {
    // A newer instance may already have taken the slot in its own Awake; it is cleared only when
    // it still points at this one.
    if (Instance().Get() == this) Instance().Reset();
}

// Rederives everything from the record but neither saves nor touches the animators.
void SkillsToControl::initialise() {
    DreesValues();
    OneLifeValues();
    SharkValue();
    FishValue();
    UmbrellaValue();
    miRadishs = mRabbitRoleNews->miRadish;
    ButterflyValue();
    RainbowValue();
    TakeCopies();
}

// The getters return these copies, so a change made directly on the record stays unseen until they
// are taken again.
void SkillsToControl::TakeCopies() {
    miLife = mRabbitRoleNews->miLife;
    miLenght = mRabbitRoleNews->miLenght;
    miRadishs = mRabbitRoleNews->miRadish;
    miDreesEquip = mRabbitRoleNews->miDreesEquip;
    miUmbrellaEquip = mRabbitRoleNews->miUmbrellaEquip;
}

void SkillsToControl::DreesValues() {
    Pick(kDreesSpeed, mRabbitRoleNews->miDreesEquip, mfRabbitSpeed);
    Pick(kDreesJump, mRabbitRoleNews->miDreesEquip, mfRabbitJump);
}
void SkillsToControl::UmbrellaValue() { Pick(kUmbrella, mRabbitRoleNews->miUmbrellaEquip, mfRabbitFly); }
void SkillsToControl::ButterflyValue() {
    Pick(kButterfly, static_cast<int>(mRabbitRoleNews->meButter), mfButterflySpeed);
}
void SkillsToControl::OneLifeValues() {
    Pick(kOneLifeTime, static_cast<int>(mRabbitRoleNews->meLife), mfOneLifeTime);
    Pick(kOneLifeSpeed, static_cast<int>(mRabbitRoleNews->meLife), mfOneLifeSpeed);
}
void SkillsToControl::SharkValue() { Pick(kShark, static_cast<int>(mRabbitRoleNews->meFishermen), mfsharkSpeed); }
void SkillsToControl::FishValue() { Pick(kFish, static_cast<int>(mRabbitRoleNews->meIron), mfFishDistance); }
void SkillsToControl::RainbowValue() { Pick(kRainbow, static_cast<int>(mRabbitRoleNews->meMeet), mfTheRainbow); }

std::shared_ptr<std::array<float, 2>> SkillsToControl::GetRabbitParameter() {
    (*mfsInterim)[0] = mfRabbitSpeed;
    (*mfsInterim)[1] = mfRabbitJump;
    return mfsInterim;
}

std::shared_ptr<std::array<float, 2>> SkillsToControl::GetOneLife() {
    (*mfsInterim)[0] = mfOneLifeTime;
    (*mfsInterim)[1] = mfOneLifeSpeed;
    return mfsInterim;
}

// Picks up a count that was changed directly on the record; nothing is saved.
void SkillsToControl::AddRadish() { miRadishs = mRabbitRoleNews->miRadish; }

void SkillsToControl::AddRadishs(int radish) {
    // The amount is added to the record, so a negative one subtracts, and the copy is then read
    // back from the sum.
    mRabbitRoleNews->miRadish += radish;
    miRadishs = mRabbitRoleNews->miRadish;
    SetData();
}

void SkillsToControl::setRadish(int radish) {
    mRabbitRoleNews->miRadish = radish;
    miRadishs = radish;
    SetData();
}

void SkillsToControl::updateLife(int life) {
    mRabbitRoleNews->miLife = life;
    miLife = life;
    SetData();
}

void SkillsToControl::updateLenght(int lenght) {
    mRabbitRoleNews->miLenght = lenght;
    miLenght = lenght;
    SetData();
}

void SkillsToControl::AddDrees(int tab) {
    mRabbitRoleNews->AddDrees(tab);
    // The values follow the worn dress in the record, not tab.
    DreesValues();
    SetData();
}

void SkillsToControl::updateDreesEquip(int tab) {
    mRabbitRoleNews->changeDreesEquip(tab);
    // updateAnimators chooses its sets by this copy, so it has to be set first.
    miDreesEquip = tab;
    updateAnimators();
}

void SkillsToControl::AddUmbrellaRank(int tab) {
    mRabbitRoleNews->AddUmbrellaRank(tab);
    UmbrellaValue();
    SetData();
}

void SkillsToControl::updateUmbrellaEquip(int tab) {
    mRabbitRoleNews->changeUmbrellaEquip(tab);
    miUmbrellaEquip = tab;
    updateAnimators();
}

void SkillsToControl::AddGradeOneLife() {
    mRabbitRoleNews->AddGradeOneLife();
    OneLifeValues();
    SetData();
}
void SkillsToControl::AddGradeFishermen() {
    mRabbitRoleNews->AddGradeFishermen();
    SharkValue();
    SetData();
}
void SkillsToControl::AddGradeIronMine() {
    mRabbitRoleNews->AddGradeIronMine();
    FishValue();
    SetData();
}
void SkillsToControl::AddGradeMeetTheRainbow() {
    mRabbitRoleNews->AddGradeMeetTheRainbow();
    RainbowValue();
    SetData();
}
void SkillsToControl::AddGradeButterfly() {
    mRabbitRoleNews->AddGradeButterfly();
    ButterflyValue();
    SetData();
    // Of the grades, only the butterfly level also selects a clip, so the animators are refreshed
    // here as well.
    updateAnimators();
}

void SkillsToControl::setRoleDistance(const std::shared_ptr<RabbitRoleNews>& role) {
    if (!role) return;
    // The record object itself stays in place, so pointers handed out by GetRabbitRolenews keep
    // referring to the current record.
    mRabbitRoleNews->voluation(*role);
    initialise();
}

// Writes the whole record on every call, whichever field changed. The keys, including their mixed
// upper and lower case, must match those in GetData, or a saved value comes back as 0. Array
// entries carry their index in the key, such as "MeDrees0".
void SkillsToControl::SetData() {
    engine::PrefStore& store = engine::PrefStore::Shared();
    const RabbitRoleNews& r = *mRabbitRoleNews;
    store.SetInt("MiRadish", r.miRadish);
    for (int i = 0; i < RabbitRoleNews::kItems; ++i)
        store.SetInt("MeDrees" + std::to_string(i), (*r.miDrees)[static_cast<std::size_t>(i)]);
    store.SetInt("miDreesEquip", r.miDreesEquip);
    for (int i = 0; i < RabbitRoleNews::kItems; ++i)
        store.SetInt("MeUmbrella" + std::to_string(i), (*r.miUmbrellas)[static_cast<std::size_t>(i)]);
    store.SetInt("miUmbrellaEquip", r.miUmbrellaEquip);
    store.SetInt("MeLife", static_cast<int>(r.meLife));
    store.SetInt("MeFishermen", static_cast<int>(r.meFishermen));
    store.SetInt("MeIron", static_cast<int>(r.meIron));
    store.SetInt("MeMeet", static_cast<int>(r.meMeet));
    store.SetInt("MeButter", static_cast<int>(r.meButter));
    store.SetInt("MiLife", r.miLife);
    store.SetInt("MiLenght", r.miLenght);
}

// Leaves the current record alone and returns a new one, in which a key not yet stored becomes 0.
std::shared_ptr<RabbitRoleNews> SkillsToControl::GetData() const {
    const engine::PrefStore& store = engine::PrefStore::Shared();
    auto r = std::make_shared<RabbitRoleNews>();
    r->miRadish = store.GetInt("MiRadish", 0);
    for (int i = 0; i < RabbitRoleNews::kItems; ++i)
        (*r->miDrees)[static_cast<std::size_t>(i)] = store.GetInt("MeDrees" + std::to_string(i), 0);
    r->miDreesEquip = store.GetInt("miDreesEquip", 0);
    for (int i = 0; i < RabbitRoleNews::kItems; ++i)
        (*r->miUmbrellas)[static_cast<std::size_t>(i)] = store.GetInt("MeUmbrella" + std::to_string(i), 0);
    r->miUmbrellaEquip = store.GetInt("miUmbrellaEquip", 0);
    // Stored levels are taken as they are; a level outside its table only leaves the derived
    // value unchanged.
    r->meLife = static_cast<GradeOneLife>(store.GetInt("MeLife", 0));
    r->meFishermen = static_cast<GradeFishermen>(store.GetInt("MeFishermen", 0));
    r->meIron = static_cast<GradeIronMine>(store.GetInt("MeIron", 0));
    r->meMeet = static_cast<GradeMeetTheRainbow>(store.GetInt("MeMeet", 0));
    r->meButter = static_cast<GradeButterfly>(store.GetInt("MeButter", 0));
    r->miLife = store.GetInt("MiLife", 0);
    r->miLenght = store.GetInt("MiLenght", 0);
    return r;
}

void SkillsToControl::updateAnimators() {
    const int d = miDreesEquip;
    // The clips go into the dress's override set before that set is given to machine 0 below. With
    // dress 2, butterfly level 1 and umbrella 3, "butterfly" gets mButterflyAnimas[2][1] and
    // "R_Fly_1" gets mUmbrellaAnimas[2][3].
    if (auto* set = At(mRabbitAnims, d); set && *set) {
        if (auto* list = At(mButterflyAnimas, d)) {
            if (auto* clip = At(*list, static_cast<int>(mRabbitRoleNews->meButter))) (*set)->Set("butterfly", *clip);
        }
        if (auto* list = At(mUmbrellaAnimas, d)) {
            if (auto* clip = At(*list, miUmbrellaEquip)) (*set)->Set("R_Fly_1", *clip);
        }
    }
    // A scene with fewer machines or sets than dresses gets what it has: a missing one is
    // left as it is rather than ending the scene.
    auto give = [&](int machine, const OverrideSets& sets) {
        const auto* m = At(mAnimators, machine);
        const auto* set = At(sets, d);
        if (m && *m && set && *set) (*m)->SetOverrideController(*set);
    };
    give(0, mRabbitAnims);
    give(1, mWaterAnimas);
    // Machines 2 to 4 share a single override set per dress, so a change to that set concerns all
    // three.
    for (int i = 2; i <= 4; ++i) give(i, mAlgeAnimas);
    if (const auto* m = At(mAnimators, 5); m && *m) {
        engine::AnimStateMachine* machine = m->Get();
        // The base for machine 5 is its override if it has one, then the controller it reports,
        // then its controller field. With none of them there is nothing to build on, and the
        // method returns.
        if (machine->overrideController) {
            mAnimator = engine::AnimatorOverrideController::Over(*machine->overrideController);
        } else if (machine->Controller() || machine->controller) {
            mAnimator = engine::AnimatorOverrideController::Over(machine->Controller() ? machine->Controller()
                                                                                       : machine->controller);
        } else {
            return;
        }
        if (const auto* clip = At(mGraspAnimas, d)) mAnimator->Set("R_Grasp", *clip);
        machine->SetOverrideController(mAnimator);
    }
}
