#pragma once
// Singleton<T>: the base of the process-wide manager components. `Instance` finds the one T in
// the loaded scenes or creates it on first use (kept across scene loads); once any T was
// destroyed (the application is shutting down, or a found instance went with its scene) it
// refuses to create another and returns null.

#include <mutex>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"

template <typename T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        if (applicationIsQuitting) {
            engine::Log::Warning("[Singleton] Instance '" + engine::TypeName<T>() +
                                 "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard lock(_lock);
        if (!_instance) {
            const auto found = engine::FindObjectsOfType<T>();
            _instance = found.empty() ? nullptr : found.front();
            if (found.size() > 1) {
                engine::Log::Error(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening "
                    "the scene might fix it.");
                return _instance.Get();
            }
            if (!_instance) {
                engine::SceneObject* holder = engine::SceneObject::Create("(singleton) " + engine::TypeName<T>());
                _instance = holder->AddComponent<T>();
                engine::DontDestroyOnLoad(holder);
            }
        }
        return _instance.Get();
    }

    static bool ApplicationIsQuitting() { return applicationIsQuitting; }

    // A new engine (a new test) starts without instances.
    static void ResetForNewEngine() {
        _instance.Reset();
        applicationIsQuitting = false;
    }

protected:
    Singleton() {
        // Registered with the first T made: a T never made leaves nothing to put back.
        static const bool registered = (engine::OnProcessReset(&Singleton::ResetForNewEngine), true);
        (void)registered;
    }
    // Any T going away means no more T may be made.
    ~Singleton() override { applicationIsQuitting = true; }

private:
    static inline engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;  // creation runs Awake, which may ask for Instance
    static inline bool applicationIsQuitting = false;
};
