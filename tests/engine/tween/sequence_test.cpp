/*
 * Checks easing curves, tweens and sequences by the values they leave on images. Most tests build
 * a tween on an image of known colour, call Play, step the engine's simulated clock with RunTo and
 * then read the colour or alpha back. The long-frame test jumps with Goto instead, and the easing
 * test needs no engine. RunTo takes a time on the engine's clock, not one counted from Play, so a
 * tween played later in a test ends later by that much.
 */
#include "engine/tween/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/tween/graphic_tweens.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/image.h"
#include "support/engine_fixture.h"

namespace {

using engine::Color;

// Changes the tween it is given and hands the same pointer back, so it can wrap a tween inside
// Append, Join or Insert. With a straight line, the expected value partway is simply the share of
// the time that has passed.
std::shared_ptr<engine::Tween> Linear(std::shared_ptr<engine::Tween> t) {
    t->SetEase(engine::Ease::Linear);
    return t;
}

class TweenTest : public testsupport::EngineTest {
protected:
    // Runs frames until the game time reaches `t` (60 frames a second on the simulated clock).
    void RunTo(double t) {
        while (Eng().GameTime() + 1e-6 < t) Eng().Frame();
    }
    engine::Image* MakeImage(Color c) {
        auto* image = engine::SceneObject::Create("img")->AddComponent<engine::Image>();
        image->SetColor(c);
        return image;
    }
};

TEST(Ease, EndsAtZeroAndOneAndOutBackOvershoots) {
    for (auto e : {engine::Ease::Linear, engine::Ease::InQuad, engine::Ease::OutQuad, engine::Ease::InOutQuad,
                   engine::Ease::OutBack}) {
        EXPECT_FLOAT_EQ(engine::Evaluate(e, 0), 0);
        EXPECT_FLOAT_EQ(engine::Evaluate(e, 1), 1);
        // Times outside 0 to 1 give the end values, so a step that overruns the duration cannot
        // push the target past its goal.
        EXPECT_FLOAT_EQ(engine::Evaluate(e, -3), 0);
        EXPECT_FLOAT_EQ(engine::Evaluate(e, 7), 1);
    }
    EXPECT_FLOAT_EQ(engine::Evaluate(engine::Ease::Linear, 0.25f), 0.25f);
    // 1 - (1 - 0.5)² = 0.75.
    EXPECT_FLOAT_EQ(engine::Evaluate(engine::Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(engine::Evaluate(engine::Ease::OutBack, 0.8f), 1.0f);
}

TEST_F(TweenTest, ASequencePlacesPiecesOnOneTimeLine) {
    engine::Image* a = MakeImage(Color::Black());
    engine::Image* b = MakeImage(Color{1, 1, 1, 0});
    std::vector<std::string> calls;
    auto seq = engine::Sequence::Create();
    seq->Append(Linear(engine::DOColor(a, Color::White(), 1.0f)));  // 0..1
    seq->Join(Linear(engine::DOFade(b, 1.0f, 2.0f)));               // 0..2
    seq->AppendInterval(1.0f);                                      // until 3
    seq->Append(Linear(engine::DOFade(a, 0.0f, 1.0f)));             // 3..4
    seq->Insert(2.5f, Linear(engine::DOFade(b, 0.0f, 0.5f)));       // 2.5..3
    seq->InsertCallback(1.5f, [&] { calls.push_back("mid"); });
    seq->AppendCallback([&] { calls.push_back("end"); });  // at 4
    seq->OnComplete([&] { calls.push_back("complete"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 4.0f);
    seq->Play();

    // Half of the one-second colour change, and 0.5 / 2 = 0.25 of the two-second fade joined to
    // it. The tolerance of 0.02 leaves room for one frame, 1/60 of a second.
    RunTo(0.5);
    EXPECT_NEAR(a->GetColor().r, 0.5f, 0.02f);
    EXPECT_NEAR(b->Alpha(), 0.25f, 0.02f);
    RunTo(1.6);
    EXPECT_EQ(a->GetColor(), Color::White());
    EXPECT_EQ(calls, std::vector<std::string>{"mid"});
    RunTo(2.75);
    EXPECT_NEAR(b->Alpha(), 0.5f, 0.03f);  // fading out from the 1 the fade-in left
    RunTo(3.5);
    EXPECT_FLOAT_EQ(b->Alpha(), 0.0f);
    EXPECT_NEAR(a->Alpha(), 0.5f, 0.02f);
    EXPECT_TRUE(seq->IsActive());
    RunTo(4.1);
    EXPECT_FLOAT_EQ(a->Alpha(), 0.0f);
    // The callback appended at 4 runs before the sequence reports its own completion, although
    // both fall at the same time.
    EXPECT_EQ(calls, (std::vector<std::string>{"mid", "end", "complete"}));
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(engine::TweenRunner::ActiveCount(), 0u);
}

TEST_F(TweenTest, ALongFrameStillStartsEachPieceFromWhereTheOneBeforeLeftIt) {
    engine::Image* a = MakeImage(Color{1, 1, 1, 0});
    auto seq = engine::Sequence::Create();
    seq->Append(engine::DOFade(a, 1.0f, 1.0f));
    seq->Insert(0.5f, engine::DOFade(a, 0.25f, 0.1f));  // overlaps the first: it wins from 0.6 on
    seq->Append(engine::DOFade(a, 0.5f, 1.0f));         // from 1 to 2, starts at what was there
    seq->Play();
    // The first fade alone would leave 1 here. The inserted one ran from 0.5 to 0.6 and its end
    // value has to stand, though both end within this one step.
    seq->Goto(1.0f);  // one step over the first two
    EXPECT_FLOAT_EQ(a->Alpha(), 0.25f);
    seq->Goto(2.0f);
    EXPECT_FLOAT_EQ(a->Alpha(), 0.5f);
    EXPECT_TRUE(seq->IsComplete());
}

TEST_F(TweenTest, KilledOrUnlinkedTweensStopWhereTheyAre) {
    engine::Image* a = MakeImage(Color::Black());
    auto fade = engine::DOFade(a, 0.0f, 1.0f);
    fade->Play();
    RunTo(0.5);
    const float mid = a->Alpha();
    fade->Kill();
    RunTo(1.5);
    EXPECT_FLOAT_EQ(a->Alpha(), mid);
    // Had the fade already reached 0, staying unchanged after the kill would prove nothing.
    EXPECT_GT(mid, 0.0f);

    // Linked to an object that goes away: killed, and its target is never touched again.
    engine::SceneObject* owner = engine::SceneObject::Create("owner");
    engine::Image* b = owner->AddComponent<engine::Image>();
    bool completed = false;
    auto seq = engine::Sequence::Create();
    seq->Append(engine::DOFade(b, 0.0f, 1.0f));
    seq->AppendCallback([&] { completed = true; });
    seq->SetLink(owner);
    seq->Play();
    // The clock stood at 1.5, so the owner goes 0.2 seconds into a one-second fade. Running on to
    // 3.0 passes 2.5, where the callback would have been due.
    RunTo(1.7);
    engine::Destroy(owner);
    RunTo(3.0);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(engine::TweenRunner::ActiveCount(), 0u);
}

TEST_F(TweenTest, AZeroLengthTweenCompletesAtItsFirstStep) {
    engine::Image* a = MakeImage(Color::Black());
    auto snap = engine::DOColor(a, Color{0, 0, 1, 1}, 0.0f);
    snap->Play();
    Eng().Frame();
    EXPECT_EQ(a->GetColor(), (Color{0, 0, 1, 1}));
    EXPECT_TRUE(snap->IsComplete());
}

}  // namespace
