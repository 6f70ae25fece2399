/*
 * Copies the scene's distance, radish and target references into UIControl during Awake, for other
 * components to fetch.
 */
#include "runner/land/runner_hud.h"

#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/ui_control.h"

void RunnerHud::Awake() {
    UIControl* ui = UIControl::This();
    ui->SetDistance(distance.Get());
    ui->SetRadish(radish.Get());
    ui->mRadishNode = radishNode;
}
