/*
 * Keeps the owned items as lists of 0 and 1 indexed by tab and the upgrades as enum values. The
 * Add methods run through two helpers, which alone hold the bounds check and the level limit.
 * Copying a whole record with voluation replaces the list pointers, so later purchases on either
 * record appear in both, while levels and counts stay separate.
 */
#include "runner/land/rabbit_role_news.h"

namespace {
// One level up unless at `last`; miGrade follows the level reached.
template <typename E>
void LevelUp(E& level, int last, int& grade) {
    // With last 3, level 1 gives grade 2 and level 2. At level 3 the grade becomes 3 and the level
    // is left alone, so further calls change nothing.
    grade = static_cast<int>(level);
    if (grade < last) {
        ++grade;
        level = static_cast<E>(grade);
    }
}

void SetOwned(std::vector<int>& list, int tab) {
    if (tab >= 0 && tab < static_cast<int>(list.size())) list[static_cast<std::size_t>(tab)] = 1;
}
}  // namespace

RabbitRoleNews::RabbitRoleNews()
    : miDrees(std::make_shared<std::vector<int>>(std::vector<int>{1, 0, 0, 0, 0})),
      miUmbrellas(std::make_shared<std::vector<int>>(std::vector<int>(kItems, 0))) {}

void RabbitRoleNews::AddDrees(int tab) { SetOwned(*miDrees, tab); }
void RabbitRoleNews::AddUmbrellaRank(int tab) { SetOwned(*miUmbrellas, tab); }
void RabbitRoleNews::AddGradeOneLife() { LevelUp(meLife, 3, miGrade); }
void RabbitRoleNews::AddGradeFishermen() { LevelUp(meFishermen, 3, miGrade); }
void RabbitRoleNews::AddGradeIronMine() { LevelUp(meIron, 3, miGrade); }
void RabbitRoleNews::AddGradeMeetTheRainbow() { LevelUp(meMeet, 3, miGrade); }
void RabbitRoleNews::AddGradeButterfly() { LevelUp(meButter, 2, miGrade); }

void RabbitRoleNews::voluation(const RabbitRoleNews& role) {
    miDrees = role.miDrees;
    miDreesEquip = role.miDreesEquip;
    miUmbrellas = role.miUmbrellas;
    miUmbrellaEquip = role.miUmbrellaEquip;
    meLife = role.meLife;
    meFishermen = role.meFishermen;
    meIron = role.meIron;
    meMeet = role.meMeet;
    meButter = role.meButter;
    miRadish = role.miRadish;
    miLife = role.miLife;
    miLenght = role.miLenght;
    miGrade = role.miGrade;
}
