#pragma once
// RabbitRoleNews: the player's progress record: owned and worn dresses and umbrellas, the five
// upgrade levels and the counts. The ownership lists are shared, so a record installed from
// another shares them with it.

#include <memory>
#include <vector>

#include "runner/land/grade.h"

class RabbitRoleNews {
public:
    RabbitRoleNews();

    std::shared_ptr<std::vector<int>> miDrees;  // 5 entries, 1 = owned
    int miDreesEquip = 0;
    std::shared_ptr<std::vector<int>> miUmbrellas;  // 5 entries
    int miUmbrellaEquip = 0;
    GradeOneLife meLife = GradeOneLife::FIRST;
    GradeFishermen meFishermen = GradeFishermen::FIRST;
    GradeIronMine meIron = GradeIronMine::FIRST;
    GradeMeetTheRainbow meMeet = GradeMeetTheRainbow::FIRST;
    GradeButterfly meButter = GradeButterfly::FIRST;
    int miRadish = 900000;
    int miLife = 99;
    int miLenght = 0;
    int miGrade = 0;

    // Out-of-range indices are ignored: a screen's bad index must not corrupt the record.
    void AddDrees(int tab);
    void AddUmbrellaRank(int tab);
    void changeDreesEquip(int tab) { miDreesEquip = tab; }
    void changeUmbrellaEquip(int tab) { miUmbrellaEquip = tab; }
    void AddGradeOneLife();
    void AddGradeFishermen();
    void AddGradeIronMine();
    void AddGradeMeetTheRainbow();
    void AddGradeButterfly();
    // Every field from `role`; the ownership lists become `role`'s own.
    void voluation(const RabbitRoleNews& role);

    static constexpr int kItems = 5;
};
