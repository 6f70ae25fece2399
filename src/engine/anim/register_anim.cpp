// The animation state machine for templates and scripts: the component and its settings,
// parameters, Play, state info, override sets, animation events; and the UI image and the
// sprite renderer as targets of sprite clips.
#include "engine/anim/anim_state_machine.h"
#include "engine/anim/anim_targets.h"
#include "engine/anim/animation_event.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset/sprite.h"
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"

// Connects sprite and fill animation to components, and exposes the animation classes to scripts.
// Two namespace-scope constants do the work while they are initialised: kTargets adds setter
// factories to AnimTargets, and kRegistration gives Registrar a lambda that describes the script
// classes. A setter factory looks a component up once and returns a closure that writes to it on
// each later call. Script calls go mostly straight to the C++ methods. Assets leave as raw
// pointers and come back through Shared, which recovers ownership before a machine or override set
// stores them.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// Sprite clips show their frames in the object's UI image or sprite renderer, and scale a UI
// image's fill; both found when the machine binds its clips.
const bool kTargets = [] {
    // An empty setter means the object has no Image. The closure holds a Ref instead of the raw
    // pointer and asks it again on each call, so a setter that is kept after the Ref stops
    // resolving does nothing.
    AnimTargets::AddSpriteBinder([](SceneObject& o) -> SpriteSetter {
        Image* image = o.GetComponent<Image>();
        if (!image) return {};
        Ref<Image> ref(image);
        return [ref](const std::shared_ptr<Sprite>& s) {
            if (Image* i = ref.Get()) i->SetSprite(s);
        };
    });
    // Same pattern for SpriteRenderer: empty without the component, and the Ref is checked on
    // every write.
    AnimTargets::AddSpriteBinder([](SceneObject& o) -> SpriteSetter {
        SpriteRenderer* renderer = o.GetComponent<SpriteRenderer>();
        if (!renderer) return {};
        Ref<SpriteRenderer> ref(renderer);
        return [ref](const std::shared_ptr<Sprite>& s) {
            if (SpriteRenderer* r = ref.Get()) r->SetSprite(s);
        };
    });
    // The string is the key this setter is registered under, so it has to match the property text
    // exactly. The value is passed to SetFillAmount as it comes, with no clamping here.
    AnimTargets::AddFloat("Image.fillAmount", [](SceneObject& o) -> FloatSetter {
        Image* image = o.GetComponent<Image>();
        if (!image) return {};
        Ref<Image> ref(image);
        return [ref](float v) {
            if (Image* i = ref.Get()) i->SetFillAmount(v);
        };
    });
    // The value only gives the lambda something to initialise; adding the binders is the side
    // effect that matters.
    return true;
}();

// The shared pointer of an asset a script hands over (assets reach scripts as references).
template <typename A>
std::shared_ptr<A> Shared(A* a) {
    // weak_from_this gives an empty pointer for an object no shared_ptr owns, where
    // shared_from_this would throw. The result is therefore null for a null argument, for an
    // unowned object, and when the cast to A fails.
    return a ? std::dynamic_pointer_cast<A>(a->weak_from_this().lock()) : nullptr;
}

const Registrar kRegistration([] {
    using lua::Class;
    Class<AnimationCurve>("AnimationCurve")
        .Method("Evaluate", &AnimationCurve::Evaluate)
        .Property("length", [](const AnimationCurve& c) { return static_cast<int>(c.Length()); });

    // name and fullPath are returned as copies. IsName compares the text itself, while IsTag
    // hashes its argument and compares numbers, so two tags with equal hashes count as the same
    // tag.
    Class<AnimatorStateInfo>("AnimatorStateInfo")
        .Field("fullPathHash", &AnimatorStateInfo::fullPathHash)
        .Field("shortNameHash", &AnimatorStateInfo::shortNameHash)
        .Field("tagHash", &AnimatorStateInfo::tagHash)
        .Field("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .Field("length", &AnimatorStateInfo::length)
        .Field("speed", &AnimatorStateInfo::speed)
        .Field("speedMultiplier", &AnimatorStateInfo::speedMultiplier)
        .Field("loop", &AnimatorStateInfo::loop)
        .Property("nameHash", &AnimatorStateInfo::nameHash)
        .Property("name", [](const AnimatorStateInfo& i) { return i.name; })
        .Property("fullPath", [](const AnimatorStateInfo& i) { return i.fullPath; })
        .Method("IsName", &AnimatorStateInfo::IsName)
        .Method("IsTag", &AnimatorStateInfo::IsTag);

    // The object parameter is handed out as a plain Object pointer, whatever kind of asset it is;
    // the event keeps its own pointer to it.
    Class<AnimationEvent>("AnimationEvent")
        .Field("time", &AnimationEvent::time)
        .Field("functionName", &AnimationEvent::functionName)
        .Field("stringParameter", &AnimationEvent::stringParameter)
        .Field("intParameter", &AnimationEvent::intParameter)
        .Field("floatParameter", &AnimationEvent::floatParameter)
        .Property("objectReferenceParameter",
                  [](const AnimationEvent& e) { return static_cast<Object*>(e.objectReferenceParameter.get()); })
        .Property("animatorStateInfo", [](const AnimationEvent& e) { return e.animatorStateInfo; })
        .Field("layer", &AnimationEvent::layer);

    // Adds no members to Asset: scripts use a controller as a value to read from one machine's
    // runtimeAnimatorController and assign to another's.
    Class<AnimatorController>("AnimatorController").Base<Asset>();
    Class<AnimatorOverrideController>("AnimatorOverrideController")
        .Base<Asset>()
        .Method("Get", [](const AnimatorOverrideController& o, std::string_view name) { return o.Get(name).get(); })
        .Method("Set", [](AnimatorOverrideController& o, std::string name, AnimationData* clip) {
            // A null clip stays null through Shared, and Set takes that as restoring the original
            // clip.
            o.Set(std::move(name), Shared(clip));
        });

    // Both controllers are bound twice: as content fields on the members, and as properties whose
    // setters call SetController and SetOverrideController. Setters for parameters take a hash or
    // a name, but ResetTrigger and the getters take a name only. Play has a separate lambda for
    // each argument count, so values left out are settled by AnimStateMachine: Play("Jump", 0)
    // passes name and layer and no time.
    ComponentClass<AnimStateMachine>("AnimStateMachine")
        .Base<Component>()
        .ContentField("controller", &AnimStateMachine::controller)
        .ContentField("overrideController", &AnimStateMachine::overrideController)
        .Field("speed", &AnimStateMachine::Speed, &AnimStateMachine::SetSpeed)
        .Function("StringToHash", &AnimStateMachine::StringToHash)
        .Property("layerCount", &AnimStateMachine::LayerCount)
        // A number is a name hash, text a name.
        .Method("SetTrigger", [](AnimStateMachine& m, int hash) { m.SetTrigger(hash); })
        .Method("SetTrigger", [](AnimStateMachine& m, std::string_view name) { m.SetTrigger(name); })
        .Method("ResetTrigger", [](AnimStateMachine& m, std::string_view name) { m.ResetTrigger(name); })
        .Method("SetBool", [](AnimStateMachine& m, int hash, bool v) { m.SetBool(hash, v); })
        .Method("SetBool", [](AnimStateMachine& m, std::string_view name, bool v) { m.SetBool(name, v); })
        .Method("SetInteger", [](AnimStateMachine& m, int hash, int v) { m.SetInteger(hash, v); })
        .Method("SetInteger", [](AnimStateMachine& m, std::string_view name, int v) { m.SetInteger(name, v); })
        .Method("SetFloat", [](AnimStateMachine& m, int hash, float v) { m.SetFloat(hash, v); })
        .Method("SetFloat", [](AnimStateMachine& m, std::string_view name, float v) { m.SetFloat(name, v); })
        .Method("GetBool", [](const AnimStateMachine& m, std::string_view name) { return m.GetBool(name); })
        .Method("GetInteger", [](const AnimStateMachine& m, std::string_view name) { return m.GetInteger(name); })
        .Method("GetFloat", [](const AnimStateMachine& m, std::string_view name) { return m.GetFloat(name); })
        .Method("Play", [](AnimStateMachine& m, int hash) { m.Play(hash); })
        .Method("Play", [](AnimStateMachine& m, std::string_view name) { m.Play(name); })
        .Method("Play", [](AnimStateMachine& m, int hash, int layer) { m.Play(hash, layer); })
        .Method("Play", [](AnimStateMachine& m, std::string_view name, int layer) { m.Play(name, layer); })
        .Method("Play", [](AnimStateMachine& m, int hash, int layer, float t) { m.Play(hash, layer, t); })
        .Method("Play", [](AnimStateMachine& m, std::string_view name, int layer, float t) { m.Play(name, layer, t); })
        .Method("GetCurrentAnimatorStateInfo", &AnimStateMachine::GetCurrentAnimatorStateInfo)
        .Method("GetNextAnimatorStateInfo", &AnimStateMachine::GetNextAnimatorStateInfo)
        .Method("IsInTransition", &AnimStateMachine::IsInTransition)
        .Method("GetLayerName", &AnimStateMachine::GetLayerName)
        .Method("GetLayerIndex", &AnimStateMachine::GetLayerIndex)
        .Method("Rebind", &AnimStateMachine::Rebind)
        .Property(
            "runtimeAnimatorController", [](const AnimStateMachine& m) { return m.Controller().get(); },
            [](AnimStateMachine& m, AnimatorController* c) { m.SetController(Shared(c)); })
        .Property(
            "overrideController", [](const AnimStateMachine& m) { return m.overrideController.get(); },
            [](AnimStateMachine& m, AnimatorOverrideController* o) { m.SetOverrideController(Shared(o)); });
});

}  // namespace
}  // namespace engine
