#pragma once
// SliceAnimation: a sprite-sheet animator on a sprite renderer. Named animations each show a
// list of sprites, Speed seconds apiece; an animation loops, or chains to nextAnimatoinName
// (which then stops its own looping for good), and may call a script function when a chosen
// frame shows (on every run, or once). With rendering.update the renderer's sorting order
// follows the object's height every rendering.time seconds, lower drawn on top.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/luabind/lua_ref.h"

namespace engine {
class Sprite;
class SpriteRenderer;
}  // namespace engine

struct SetEvent {
    bool Loop = false;
    int picture = 0;
    engine::lua::LuaFunction func;
};

struct AnimationAssets {
    std::string AniamtoinName;
    std::string nextAnimatoinName;
    bool Loop = false;
    float Speed = 0.1f;
    std::vector<std::shared_ptr<engine::Sprite>> UISpriteList;
    std::optional<SetEvent> Event;
};

struct AnimationRendering {
    bool update = false;
    float time = 0.5f;
};

class SliceAnimation : public engine::Component {
public:
    std::vector<AnimationAssets> AnimationEditor;
    AnimationRendering rendering;

    void Start() override;
    void PlayAnimationName(const std::string& animationName);
    void PlayAnimationNamePass(const std::string& animationName);
    std::string GetPlayAnimationName() const;
    void SetAnimationEven(const std::string& animationName, bool loop, int picture, engine::lua::LuaFunction func);

    // The sorting order for a local height y.
    static int SortingOrderFor(float y);
    AnimationAssets* Current() { return current_ < AnimationEditor.size() ? &AnimationEditor[current_] : nullptr; }

private:
    std::size_t Find(const std::string& name) const;
    void Play(std::size_t index);
    engine::Routine PlayRoutine(std::size_t index);
    engine::Routine SortRoutine();

    engine::SpriteRenderer* image_ = nullptr;
    std::size_t current_ = 0;
};
