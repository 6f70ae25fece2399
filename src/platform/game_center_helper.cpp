/*
 * Passes requests to the game-center service and its answers to the log or the scripts. Each
 * request hands over a completion wrapped by Bound, which leads back to the matching Handle method
 * here. Sign-in and the server's check of it are separate steps: the first answers through
 * HandleAuthenticated, the second arrives as a native message through HandleMessage, and only the
 * second starts the script side's StartNetHost.
 */
#include "platform/game_center_helper.h"

#include "engine/core/ref.h"
#include "engine/log/log.h"
#include "platform/sdk_interface.h"

namespace {

const char* Flag(bool b) { return b ? "True" : "False"; }

// A completion may come after the helper went: it then only logs nothing.
template <typename F>
auto Bound(GameCenterHelper* self, F f) {
    // The closure holds a Ref instead of the raw pointer and tests it when the completion runs,
    // since the helper may be gone by then. The generic parameter list lets one wrapper fit every
    // handler: a completion called with true runs HandleAuthenticated(true).
    return [ref = engine::Ref<GameCenterHelper>(self), f](auto&&... args) {
        if (ref) (ref.Get()->*f)(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace

void GameCenterHelper::Authenticate() {
    engine::GameCenter::Authenticate(Bound(this, &GameCenterHelper::HandleAuthenticated));
}

void GameCenterHelper::ReportProgress(const std::string& achievementId, double progress) {
    // Returns before a completion is bound, so HandleProgressReported does not run and the
    // progress is not kept for a later sign-in.
    if (!engine::GameCenter::Authenticated()) return;
    engine::GameCenter::ReportProgress(achievementId, progress, Bound(this, &GameCenterHelper::HandleProgressReported));
}

void GameCenterHelper::ReportScore(const std::string& leaderboardId, std::int64_t score) {
    if (!engine::GameCenter::Authenticated()) return;
    engine::GameCenter::ReportScore(leaderboardId, score, Bound(this, &GameCenterHelper::HandleScoreReported));
}

void GameCenterHelper::ShowAchievements() {
    if (engine::GameCenter::Authenticated()) engine::GameCenter::ShowAchievementsUI();
}

void GameCenterHelper::ShowLeaderboard() {
    if (engine::GameCenter::Authenticated()) engine::GameCenter::ShowLeaderboardUI();
}

void GameCenterHelper::HandleAuthenticated(bool success) {
    engine::Log::Info(std::string("*** HandleAuthenticated: success = ") + Flag(success));
    if (!success) {
        // The empty vector means the script function is called without arguments.
        SDKInterface::HandleMessage("OnGameCenterLoginFail", std::vector<std::string>{});
        return;
    }
    // The player is read only after a successful sign-in. Success is logged here and not told to
    // the scripts; they hear of it once the verify message comes.
    const engine::GameCenterPlayer& p = engine::GameCenter::LocalPlayer();
    engine::Log::Info("UserName:" + p.userName + "\nUser ID:" + p.playerId + " \nIsUnderage: " + Flag(p.underage));
}

void GameCenterHelper::HandleFriendsLoaded(bool success) {
    engine::Log::Info(std::string("*** HandleFriendsLoaded: success = ") + Flag(success));
    // The list is walked whatever the flag says; an empty one logs nothing more.
    for (const std::string& f : engine::GameCenter::LocalPlayer().friends) engine::Log::Info("* friend = " + f);
}

void GameCenterHelper::HandleAchievementsLoaded(const std::vector<engine::GameCenterAchievement>& achievements) {
    engine::Log::Info("* HandleAchievementsLoaded");
    for (const auto& a : achievements) engine::Log::Info("* achievement = " + a.Text());
}

void GameCenterHelper::HandleAchievementDescriptionsLoaded(
    const std::vector<engine::GameCenterAchievementDescription>& descriptions) {
    engine::Log::Info("*** HandleAchievementDescriptionsLoaded");
    for (const auto& d : descriptions) engine::Log::Info("* achievementDescription = " + d.Text());
}

void GameCenterHelper::HandleProgressReported(bool success) {
    engine::Log::Info(std::string("*** HandleProgressReported: success = ") + Flag(success));
}

void GameCenterHelper::HandleScoreReported(bool success) {
    engine::Log::Info(std::string("*** HandleScoreReported: success = ") + Flag(success));
}

void GameCenterHelper::GameCenterVerifyFail(const std::string& errorMsg) {
    engine::Log::Info("GameCenter 验证失败, error : " + errorMsg);
    SDKInterface::HandleMessage("OnLoginFailed", std::vector<std::string>{});
}

void GameCenterHelper::GameCenterVerifySuccess(const std::string& result) {
    engine::Log::Info("GameCenter 验证成功,   --" + result);
    // The order is the script function's parameter order: player id first, then the server's
    // result. The id is read when the message arrives, not when sign-in finished.
    SDKInterface::HandleMessage("StartNetHost",
                                std::vector<std::string>{engine::GameCenter::LocalPlayer().playerId, result});
}

bool GameCenterHelper::HandleMessage(std::string_view method, std::string_view argument) {
    if (method == "GameCenterVerifyFail") GameCenterVerifyFail(std::string(argument));
    else if (method == "GameCenterVerifySuccess") GameCenterVerifySuccess(std::string(argument));
    else return false;
    return true;
}
