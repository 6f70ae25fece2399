// Local moves: from where the transform is when the tween starts, in its parent's space, with
// one completion at the end; killed, or with the transform gone, they stop without completing.
#include "engine/tween/transform_tweens.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_runner.h"
#include "support/engine_fixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

class LocalMoveTest : public testsupport::EngineTest {
protected:
    void RunTo(double t) {
        while (Eng().GameTime() + 1e-6 < t) Eng().Frame();
    }
};

TEST_F(LocalMoveTest, MovesInTheParentsSpaceFromWhereItStartsAndCompletesOnce) {
    SceneObject* parent = SceneObject::Create("parent");
    parent->GetTransform()->SetLocalPosition({100, 0, 0});
    SceneObject* child = SceneObject::Create("child", parent);
    child->GetTransform()->SetLocalPosition({0, 0, 0});
    int completed = 0;
    auto move = engine::DOLocalMove(child->GetTransform(), {0, 4, 0}, 1.0f);
    move->SetEase(engine::Ease::Linear).OnComplete([&] { ++completed; });
    child->GetTransform()->SetLocalPosition({2, 0, 0});  // moved before the tween's first step
    move->Play();
    RunTo(0.5);
    const Vector3 mid = child->GetTransform()->LocalPosition();
    EXPECT_NEAR(mid.x, 1, 0.05f);
    EXPECT_NEAR(mid.y, 2, 0.1f);
    RunTo(1.5);
    EXPECT_EQ(child->GetTransform()->LocalPosition(), Vector3(0, 4, 0));
    EXPECT_EQ(child->GetTransform()->Position(), Vector3(100, 4, 0));
    EXPECT_EQ(completed, 1);
}

TEST_F(LocalMoveTest, KilledOrWithoutItsTransformItStopsWithoutCompleting) {
    SceneObject* a = SceneObject::Create("a");
    bool completed = false;
    auto move = engine::DOLocalMove(a->GetTransform(), {10, 0, 0}, 1.0f);
    move->OnComplete([&] { completed = true; });
    move->Play();
    RunTo(0.3);
    const Vector3 at = a->GetTransform()->LocalPosition();
    move->Kill();
    RunTo(2);
    EXPECT_EQ(a->GetTransform()->LocalPosition(), at);
    EXPECT_FALSE(completed);

    SceneObject* b = SceneObject::Create("b");
    auto gone = engine::DOLocalMove(b->GetTransform(), {10, 0, 0}, 1.0f);
    gone->SetLink(b);
    gone->Play();
    RunTo(2.3);
    engine::Destroy(b);
    RunTo(4);  // would touch a destroyed transform if it went on
    EXPECT_FALSE(gone->IsActive());
    EXPECT_EQ(engine::TweenRunner::ActiveCount(), 0u);
}

}  // namespace
