#pragma once
// FishRecover: a fish group. When the group is made it records its fish (their places and
// pictures) and its radishes; when the water scroller retires the group, every recorded fish
// goes back to its place, shown, and every radish is shown again, hit or eaten or not.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "engine/render/sprite_renderer.h"

class Radish;

struct Fish {
    engine::Ref<engine::Transform> mFish;
    engine::Vector2 m2Vector;
    engine::Ref<engine::SpriteRenderer> mSprite;

    void initialise();
};

class FishRecover : public engine::Component {
public:
    engine::Ref<engine::SceneObject> mGameObj;
    std::vector<Fish> mFish;
    std::vector<engine::Ref<Radish>> mRadish;

    void Awake() override;
    void initialise();
};
