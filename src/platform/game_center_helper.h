#pragma once
// GameCenterHelper: the game-center service of the iOS build (on the desktop, the stand-in of
// engine/native/game_center.h): achievements, scores and the service's screens for the signed-in
// local player, and the answers of sign-in and of the server's check of it, passed on to the
// scripts' Login.SdkInterface functions. Nothing is reported while the player is not signed in.
// The native layer's messages arrive at "(singleton) GameCenterHelper".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/game_center.h"
#include "util/singleton.h"

class GameCenterHelper : public Singleton<GameCenterHelper> {
public:
    void Init() {}
    // Asks the service to sign the local player in; HandleAuthenticated gets the answer.
    void Authenticate();

    void ReportProgress(const std::string& achievementId, double progress);
    void ReportScore(const std::string& leaderboardId, std::int64_t score);
    void ShowAchievements();
    void ShowLeaderboard();

    // The service's answers.
    void HandleAuthenticated(bool success);
    void HandleFriendsLoaded(bool success);
    void HandleAchievementsLoaded(const std::vector<engine::GameCenterAchievement>& achievements);
    void HandleAchievementDescriptionsLoaded(const std::vector<engine::GameCenterAchievementDescription>& descriptions);
    void HandleProgressReported(bool success);
    void HandleScoreReported(bool success);

    // Messages of the native layer.
    void GameCenterVerifyFail(const std::string& errorMsg);
    void GameCenterVerifySuccess(const std::string& result);

    bool HandleMessage(std::string_view method, std::string_view argument) override;
};
