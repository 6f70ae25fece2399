#pragma once
// What clips can animate on an object, looked up once when a machine binds its clips:
//   - transform values: "localPosition.x|y|z", "localEulerAngles.x|y|z", "localScale.x|y|z"
//   - any number, whole-number or true/false field of a registered component type:
//     "RabbitCharacter.mfSpeed" (true when the curve is above 0.5)
//   - float properties registered here by name ("Image.fillAmount")
//   - sprites: each sprite binder is asked in turn for the object; the first that has a
//     component showing sprites answers (the UI image has one; renderers add theirs)

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class SceneObject;
class Sprite;

using FloatSetter = std::function<void(float)>;
using SpriteSetter = std::function<void(const std::shared_ptr<Sprite>&)>;

class AnimTargets {
public:
    // A setter for `property` on `object`; empty when the object has nothing of that name.
    static FloatSetter FindFloat(SceneObject& object, std::string_view property);
    static SpriteSetter FindSprite(SceneObject& object);

    using FloatBinder = std::function<FloatSetter(SceneObject&)>;
    using SpriteBinder = std::function<SpriteSetter(SceneObject&)>;
    static void AddFloat(std::string property, FloatBinder binder);
    static void AddSpriteBinder(SpriteBinder binder);
};

}  // namespace engine
