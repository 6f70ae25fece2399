#pragma once
// GameCenter: the platform's game service for one local player: sign-in, achievements with a
// progress (0..100), leaderboards with scores, and the service's own screens.
//
// On the desktop it is a stand-in: the local player is set up by the desktop native layer's
// configuration (or a test) and signs in when asked unless it was set up not to; achievements
// and the best score of each leaderboard are kept for that player in the writable data folder
// ("GameCenter/<player id>.json", written whole to a new file that then replaces the old one),
// so they survive restarts. The screens are written to the log.
//
// Completions run on the main thread at the start of the next frame, never inside the call.
// Reports while the player is not signed in fail (completion with false) and keep nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

struct GameCenterPlayer {
    std::string userName = "Desktop Player";
    std::string playerId = "G:desktop";
    bool underage = false;
    std::vector<std::string> friends;
    bool signsIn = true;  // what Authenticate will answer
};

struct GameCenterAchievement {
    std::string id;
    double percentComplete = 0;
    bool completed() const { return percentComplete >= 100; }
    // "id 40%" as the service prints it.
    std::string Text() const;
};

struct GameCenterAchievementDescription {
    std::string id;
    std::string Text() const { return id; }
};

class GameCenter {
public:
    using Done = std::function<void(bool success)>;

    static void SetLocalPlayer(GameCenterPlayer player);
    static const GameCenterPlayer& LocalPlayer();
    static bool Authenticated();

    static void Authenticate(Done done);
    static void LoadFriends(Done done);
    static void LoadAchievements(std::function<void(std::vector<GameCenterAchievement>)> done);
    static void LoadAchievementDescriptions(std::function<void(std::vector<GameCenterAchievementDescription>)> done);
    // Progress only grows: a lower value than the kept one keeps the kept one.
    static void ReportProgress(const std::string& achievementId, double progress, Done done);
    // The best score of each leaderboard is kept.
    static void ReportScore(const std::string& leaderboardId, std::int64_t score, Done done);
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();

    // What is kept for the local player (read from its file).
    static double AchievementProgress(const std::string& achievementId);
    static std::map<std::string, std::int64_t> BestScores();

    // The default player, signed out (a new engine, a new test). Kept files stay.
    static void Reset();
};

}  // namespace engine
