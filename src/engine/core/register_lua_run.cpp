// Scripts' view of the run: time, scenes and their loading, quitting.
#include <string_view>

#include "engine/core/async_operation.h"
#include "engine/core/engine.h"
#include "engine/core/register_file.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/luabind/class_builder.h"

// Gives scripts the clock, the scenes and a way to quit. The engine is fetched through
// Engine::Get() inside each lambda, at the moment a script calls it, so registering during static
// initialisation does not need a running engine.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

using lua::Class;

void RegisterRun() {
    // timeScale and targetFrameRate can be assigned; the rest have getters only.
    Class<Time>("Time")
        .StaticProperty("deltaTime", &Time::DeltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime)
        .StaticProperty("time", &Time::GameTime)
        .StaticProperty("realTime", &Time::RealTime)
        .StaticProperty("frameCount", &Time::FrameCount)
        .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime)
        .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale)
        .StaticProperty("targetFrameRate", &Time::TargetFrameRate, &Time::SetTargetFrameRate);

    Class<Scene>("Scene")
        .Hidden()
        .Property("name", &Scene::Name)
        .Property("buildIndex", &Scene::BuildIndex)
        .Property("isLoaded", &Scene::IsLoaded)
        .Method("GetRootObjects", &Scene::GetRootObjects);

    Class<AsyncOperation>("AsyncOperation")
        .Hidden()
        .Property("isDone", &AsyncOperation::IsDone)
        .Property("progress", &AsyncOperation::Progress);

    // Scene loads hand back a shared progress; scripts poll it.
    struct SceneLoading {};
    // An empty tag type stands in for SceneManager, which has no instance methods. True from
    // LoadScene means that an operation was returned, not that loading has finished; the operation
    // itself is not passed to the script.
    Class<SceneLoading>("SceneManager")
        .Function("LoadScene",
                  [](std::string_view name) { return Engine::Get().LoadSceneAsync(name).get() != nullptr; })
        .Function("LoadSceneByIndex", [](int index) { return Engine::Get().LoadSceneAsync(index).get() != nullptr; })
        .Function("HasScene", [](std::string_view name) { return Engine::Get().HasScene(name); })
        .Function("GetActiveScene", []() { return Engine::Get().ActiveScene(); })
        .StaticProperty("sceneCountInBuild", []() { return Engine::Get().SceneCountInBuild(); });

    // The form without an argument quits with code 0.
    Class<Engine>("Engine").Function("Quit", []() { Engine::Get().Quit(0); }).Function("Quit", [](int code) {
        Engine::Get().Quit(code);
    });
}

const Registrar kRegistration(RegisterRun);

}  // namespace
}  // namespace engine
