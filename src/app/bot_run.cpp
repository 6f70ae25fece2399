// The headless runner: the runner played by the bot on the simulated clock, through the doors it meets.
#include <cstdio>

#include "app/client.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/runner_bot.h"
#include "runner/land/runner_layout.h"
#include "runner/land/runner_scene.h"
#include "runner/land/ui_control.h"

namespace {
// Ten minutes of play: a run that has not ended by then ends here.
constexpr int kDefaultFrameLimit = 60 * 600;
}  // namespace

int RunBot(const AppOptions& o) {
    if (!o.appData.empty()) engine::Paths::SetAppDataFolder(o.appData);
    if (!o.packaged.empty()) engine::Paths::SetPackagedFolder(o.packaged);
    if (!o.data.empty()) engine::Paths::SetWritableDataFolder(o.data);
    engine::Log::SetStdoutEcho(o.logStdout);
    engine::Engine engine;  // simulated clock: the same seed plays the same run anywhere
    RunnerLayout::Use(true);
    engine::Random::InitState(static_cast<std::uint32_t>(o.bot));

    engine::Ref<RunnerBot> bot;
    engine.RegisterScene("Runner", [&bot](engine::Scene&) {
        const auto roots = RunnerScene::Load();
        if (!roots.empty()) bot = roots.front()->AddComponent<RunnerBot>();
    });
    engine.LoadSceneNow("Runner");
    GamePlayControl* game = GamePlayControl::This();
    if (!bot || !game || !game->mGroundOver || !game->mGroundOver->Usable()) {
        std::fprintf(stderr, "torvane: the runner scene could not be loaded (run with --log-stdout for why)\n");
        return 1;
    }
    const int limit = o.maxFrames > 0 ? o.maxFrames : kDefaultFrameLimit;
    int frames = 0;
    while (frames < limit && !bot->Died()) {
        engine.Frame();
        ++frames;
    }
    RoleDistance* distance = UIControl::This()->GetDistance();
    RadishControl* radish = UIControl::This()->GetRadish();
    std::printf("run: distance %d radishes %d frames %d pieces %d sections %s\n", distance ? distance->GetLenght() : 0,
                radish ? radish->GetRadish() : 0, frames, game->mGroundOver->Placements(), bot->Sections().c_str());
    std::fflush(stdout);
    engine.Shutdown();
    return 0;
}
