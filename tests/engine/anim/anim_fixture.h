/*
 * Gives the animation tests their shared parts. Clip and Controller parse inline text and report
 * content issues as test failures, and Machine puts a controller on a new object next to a
 * FrameShow. From then on sprites reach FrameShow through the binder added in the fixture's
 * constructor, and events reach it through HandleAnimationEvent, which writes them to the
 * fixture's trace. Tests compare sprite names and trace lines instead of images.
 */
#pragma once
// Controllers and clips written inline, a machine on a fresh object, sprites that tell their
// frame by name, and a component that shows them and hears animation events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/anim_targets.h"
#include "engine/anim/animation_event.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/scene_object.h"
#include "support/engine_fixture.h"

namespace animtest {

// Shows sprites (found by the binder the fixture adds) and writes every event it hears.
class FrameShow : public engine::Component {
public:
    // Name of the last sprite received, or empty after a null sprite.
    std::string shown;
    // Counts every call of the setter, also when the same sprite arrives twice in a row.
    int changes = 0;
    // Not owned. While it is null, events are reported as not handled.
    std::vector<std::string>* trace = nullptr;
    bool HandleAnimationEvent(std::string_view method, const engine::AnimationEvent& e) override {
        if (!trace) return false;
        // std::to_string writes six decimals, and the first four characters are kept: 0.5 becomes
        // "0.500000" and then "0.50".
        std::string line =
            std::string(method) + "@" + std::to_string(e.time).substr(0, 4) + " " + e.animatorStateInfo.name;
        if (!e.stringParameter.empty()) line += " s=" + e.stringParameter;
        if (e.intParameter) line += " i=" + std::to_string(e.intParameter);
        if (e.floatParameter != 0) line += " f=" + std::to_string(e.floatParameter).substr(0, 4);
        if (e.objectReferenceParameter) line += " o=" + e.objectReferenceParameter->Name();
        trace->push_back(line);
        return true;
    }
};

class AnimTest : public testsupport::EngineTest {
protected:
    AnimTest() {
        // The constructor runs for each test, but the binder is registered through a static
        // function. The local static makes that happen once per process, so binders do not pile up
        // and changes goes up by one for each sprite set.
        static const bool kBinder = [] {
            engine::AnimTargets::AddSpriteBinder([](engine::SceneObject& o) -> engine::SpriteSetter {
                FrameShow* show = o.GetComponent<FrameShow>();
                // An empty setter tells the caller that this binder has nothing to set on the
                // object.
                if (!show) return {};
                // The setter can be kept longer than the component lives, so it holds a Ref and
                // tests it on each call instead of keeping the raw pointer.
                engine::Ref<FrameShow> ref(show);
                return [ref](const std::shared_ptr<engine::Sprite>& s) {
                    if (!ref) return;
                    ref->shown = s ? s->Name() : "";
                    ++ref->changes;
                };
            });
            return true;
        }();
        (void)kBinder;
    }

    static std::shared_ptr<engine::Sprite> Frame(const std::string& name) {
        // One white pixel is enough, because tests tell frames apart by name only.
        auto s = engine::Sprite::Covering(std::make_shared<engine::Texture2D>(
            1, 1, std::vector<engine::Color32>{engine::Color32{255, 255, 255, 255}}));
        s->SetName(name);
        return s;
    }

    // A clip from its file text; sprite keys get sprites named after their asset path.
    static std::shared_ptr<engine::AnimationData> Clip(const std::string& name, const std::string& text) {
        std::vector<engine::ContentIssue> issues;
        auto clip = engine::AnimationData::Read(text, issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().message);
        // EXPECT_TRUE does not stop the test, so a clip that could not be read has to be caught
        // here before it is used.
        if (!clip) return nullptr;
        clip->SetName(name);
        // The loop variable is a reference, so the sprite is stored in the clip's own entry. Text
        // read without a bundle has no files behind its paths.
        for (engine::AssetRef& r : clip->AssetRefs()) r.asset = Frame(r.path);
        return clip;
    }

    static std::shared_ptr<engine::AnimatorController> Controller(const std::string& text) {
        std::vector<engine::ContentIssue> issues;
        auto c = engine::AnimatorController::Read(text, issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().pointer + ": " + issues.front().message);
        return c;
    }

    // Replaces object and show on each call, so after a second call they refer to the newer
    // machine only. All machines of a test write to the same trace, in the order of their events.
    engine::AnimStateMachine* Machine(const std::shared_ptr<engine::AnimatorController>& c) {
        object = engine::SceneObject::Create("rabbit");
        show = object->AddComponent<FrameShow>();
        show->trace = &trace;
        auto* m = object->AddComponent<engine::AnimStateMachine>();
        m->SetController(c);
        return m;
    }

    static std::string State(const engine::AnimStateMachine* m, int layer = 0) {
        return m->GetCurrentAnimatorStateInfo(layer).name;
    }

    engine::SceneObject* object = nullptr;
    FrameShow* show = nullptr;
    std::vector<std::string> trace;
};

}  // namespace animtest
