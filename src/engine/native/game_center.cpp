/*
 * Plays the game service from one process-wide state and one JSON file per player id. A request
 * with a completion settles its outcome at once, file access included, and only the callback is
 * posted to the main thread queue. Loads and reports depend on the signed-in flag, so
 * SetLocalPlayer comes first, then Authenticate, then the rest. A report reads the whole file,
 * changes one entry and writes everything back, which keeps the other members of the file.
 */
#include "engine/native/game_center.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/main_thread_queue.h"
#include "engine/core/process_reset.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"

namespace engine {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Held without a lock, so the methods that use it belong on one thread.
struct CenterState {
    GameCenterPlayer player;
    bool authenticated = false;
};

// Built at first use, so it is ready even for code that runs during static initialisation.
CenterState& Center() {
    static CenterState state;
    return state;
}

// Every completion goes through here, failures included, so a caller sees the same order of events
// whatever the outcome.
void Later(std::function<void()> job) { MainThreadQueue::Shared().Post(std::move(job)); }

// A player id may hold anything the service hands out: only safe characters reach the file name.
std::string FileName(const std::string& playerId) {
    std::string out;
    // Read as unsigned because std::isalnum is undefined for negative values. The id "G:1" gives
    // "G_1.json".
    for (unsigned char c : playerId)
        out += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_';
    // These three names would be empty or mean a folder; with the prefix, an empty id gives
    // "_.json".
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out + ".json";
}

// Follows the player set at the moment of the call, so changing the player also changes the file.
fs::path StorePath() {
    return fs::path(Paths::WritableDataFolder()) / "GameCenter" / FileName(Center().player.playerId);
}

// The result is an object in every case, so callers can use contains() and [] on it directly. A
// player without a file is a normal start and logs nothing.
Json Load() {
    const fs::path path = StorePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) return Json::object();
    std::string text, why;
    if (!ReadWholeFile(path.string(), text, &why)) {
        Log::Error("game center: " + why);
        return Json::object();
    }
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("game center: " + path.string() + " is not a JSON object; it is left as it is");
        return Json::object();
    }
    return j;
}

bool Save(const Json& j) {
    const fs::path path = StorePath();
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, opening the file below
    // fails and is reported there.
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".new";
    {
        // The inner scope closes the file before it is renamed. Flushing first brings a late write
        // error into the stream's state, and a failed write returns before the rename, so the old
        // file stays in place.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump(2);
        out.flush();
        if (!out) {
            Log::Error("game center: cannot write " + temp.string());
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        Log::Error("game center: cannot replace " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace

std::string GameCenterAchievement::Text() const {
    std::ostringstream s;
    // Default stream formatting drops trailing zeros and keeps six significant digits: 40.0 prints
    // as "40%", 33.33333333 as "33.3333%".
    s << id << " " << percentComplete << "%";
    return s.str();
}

void GameCenter::SetLocalPlayer(GameCenterPlayer player) {
    Center().player = std::move(player);
    // A new player starts signed out, even if the one before was signed in.
    Center().authenticated = false;
}

const GameCenterPlayer& GameCenter::LocalPlayer() { return Center().player; }
bool GameCenter::Authenticated() { return Center().authenticated; }

void GameCenter::Authenticate(Done done) {
    // The flag changes at once, so Authenticated() is already right when this returns; only the
    // callback waits. `ok` is a copy, so the callback reports this call's outcome even if the
    // state is reset in between.
    Center().authenticated = Center().player.signsIn;
    const bool ok = Center().authenticated;
    Later([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

// Nothing is fetched: the friends are already in LocalPlayer(), and success only tells whether the
// player is signed in.
void GameCenter::LoadFriends(Done done) {
    const bool ok = Center().authenticated;
    Later([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void GameCenter::LoadAchievements(std::function<void(std::vector<GameCenterAchievement>)> done) {
    std::vector<GameCenterAchievement> list;
    // A signed-out player gets an empty list, the same answer as one who has nothing reported.
    if (Center().authenticated) {
        const Json j = Load();
        if (j.contains("achievements") && j["achievements"].is_object())
            for (const auto& [id, v] : j["achievements"].items())
                if (v.is_number()) list.push_back({id, v.get<double>()});
    }
    Later([done = std::move(done), list = std::move(list)] {
        if (done) done(list);
    });
}

void GameCenter::LoadAchievementDescriptions(std::function<void(std::vector<GameCenterAchievementDescription>)> done) {
    // The desktop knows the achievements that were reported, nothing more.
    std::vector<GameCenterAchievementDescription> list;
    // Every stored id is listed, even one whose value is not a number and which LoadAchievements
    // leaves out.
    if (Center().authenticated) {
        const Json j = Load();
        if (j.contains("achievements") && j["achievements"].is_object())
            for (const auto& [id, v] : j["achievements"].items()) list.push_back({id});
    }
    Later([done = std::move(done), list = std::move(list)] {
        if (done) done(list);
    });
}

void GameCenter::ReportProgress(const std::string& achievementId, double progress, Done done) {
    bool ok = false;
    if (!Center().authenticated) {
        Log::Warning("game center: progress of " + achievementId + " not reported, the player is not signed in");
    } else if (!std::isfinite(progress) || achievementId.empty()) {
        // NaN and the infinities end here, as JSON has no numbers for them, and so does an empty
        // id.
        Log::Error("game center: progress " + std::to_string(progress) + " of \"" + achievementId + "\" refused");
    } else {
        Json j = Load();
        // A member of the wrong type is replaced by an empty object, since indexing it by name
        // below would throw.
        if (!j.contains("achievements") || !j["achievements"].is_object()) j["achievements"] = Json::object();
        Json& a = j["achievements"];
        const double kept =
            a.contains(achievementId) && a[achievementId].is_number() ? a[achievementId].get<double>() : 0;
        // With 60 kept, a report of 40 stores 60 again and a report of 150 is clamped to 100. A
        // first report of -5 still creates the entry, at 0.
        a[achievementId] = std::max(kept, std::clamp(progress, 0.0, 100.0));
        ok = Save(j);
    }
    Later([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void GameCenter::ReportScore(const std::string& leaderboardId, std::int64_t score, Done done) {
    bool ok = false;
    if (!Center().authenticated) {
        Log::Warning("game center: score for " + leaderboardId + " not reported, the player is not signed in");
    } else if (leaderboardId.empty()) {
        Log::Error("game center: a score without a leaderboard refused");
    } else {
        Json j = Load();
        if (!j.contains("scores") || !j["scores"].is_object()) j["scores"] = Json::object();
        Json& s = j["scores"];
        // Absence is tested on its own rather than taken as 0, so a first score of -20 is kept.
        // With 500 kept, a report of 300 changes nothing, yet the file is written and the
        // completion gets the result of that write.
        if (!s.contains(leaderboardId) || !s[leaderboardId].is_number_integer() ||
            s[leaderboardId].get<std::int64_t>() < score)
            s[leaderboardId] = score;
        ok = Save(j);
    }
    Later([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void GameCenter::ShowAchievementsUI() { Log::Info("game center: the achievements screen (desktop: nothing to show)"); }
void GameCenter::ShowLeaderboardUI() { Log::Info("game center: the leaderboard screen (desktop: nothing to show)"); }

// Answers straight from the file, signed in or not; an unknown id and one kept at 0 both give 0.
double GameCenter::AchievementProgress(const std::string& achievementId) {
    const Json j = Load();
    if (j.contains("achievements") && j["achievements"].is_object() && j["achievements"].contains(achievementId) &&
        j["achievements"][achievementId].is_number())
        return j["achievements"][achievementId].get<double>();
    return 0;
}

std::map<std::string, std::int64_t> GameCenter::BestScores() {
    std::map<std::string, std::int64_t> out;
    const Json j = Load();
    // Values that are not integers are passed over.
    if (j.contains("scores") && j["scores"].is_object())
        for (const auto& [id, v] : j["scores"].items())
            if (v.is_number_integer()) out[id] = v.get<std::int64_t>();
    return out;
}

void GameCenter::Reset() { Center() = CenterState{}; }

}  // namespace engine

namespace {
const engine::ProcessReset kGameCenterReset{&engine::GameCenter::Reset};
}  // namespace
