/*
 * Turns the rabbit's progress into a distance count and raises the ground's speed in steps. Awake
 * resets the counters, then finds the label, the ground mover and the speed factor that the later
 * calls use. setRunwaySpeed and updateSpeed share miRecord: steps asked for while mbDistance is
 * false are counted there and paid out later.
 */
#include "runner/land/role_distance.h"

#include <cmath>
#include <string>

#include "runner/land/over_ground_move.h"
#include "runner/land/runner_space.h"
#include "runner/land/skills_to_control.h"
#include "util/public_function.h"

void RoleDistance::Awake() {
    initialise();
    muLabel = GetComponent<engine::Text>();
    if (mtRunway && runner::Ancestor(mtRunway->Owner(), 2))
        mOverground = PublicFunction::GetComponentByInt<OverGroundMove>(mtRunway->Owner(), 2);
    updateDistanceNews();
}

void RoleDistance::initialise() {
    miGrade = miLength = miDistance = miRecord = x = 0;
    mbDistance = mbRadish = mbStart = true;
    Owner()->SetActive(true);
}

void RoleDistance::updateDistanceNews() {
    if (SkillsToControl* skills = SkillsToControl::This()) mfSpeed = (*skills->GetRabbitParameter())[1];
}

void RoleDistance::Update() {
    if (!mbStart) return;
    engine::Transform* track = !mbRadish ? mtRadish.Get() : (mbDistance ? mtRunway.Get() : mtWater.Get());
    if (!track) return;
    miDistance = static_cast<int>(std::trunc(track->LocalPosition().x));
    // Two filters thin out the frames: the truncated position must be even, and only every second
    // such frame counts. Positions 4, 4, 5, 4, 4 take x from 0 to 4 and write the label twice.
    if (miDistance % 2 != 0) return;
    ++x;
    if (x % 2 != 0) return;
    if (muLabel) muLabel->SetText(std::to_string(miLength) + m);
    ++miLength;
}

// With mfSpeed 2, the first four steps add 0.4, 0.8, 1.2 and 1.6.
void RoleDistance::ApplyStep() {
    // Past the last step the table has nothing to add; the request is spent without effect.
    if (miGrade >= 0 && miGrade < static_cast<int>(mfSpeeds.size()) && mOverground)
        mOverground->AddSpeed(mfSpeed * mfSpeeds[static_cast<std::size_t>(miGrade)]);
    ++miGrade;
}

void RoleDistance::setRunwaySpeed() {
    if (mbDistance) {
        ApplyStep();
    } else {
        ++miRecord;
    }
}

void RoleDistance::updateSpeed() {
    const int pending = miRecord;
    // Cleared before the routine starts, so steps recorded while it runs wait for the next call.
    miRecord = 0;
    StartRoutine(CatchUp(pending), "updateSpeed");
}

engine::Routine RoleDistance::CatchUp(int pending) {
    for (int i = 0; i < pending; ++i) {
        ApplyStep();
        co_await engine::Seconds{2.f};
    }
}
