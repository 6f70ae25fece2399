// The store and game-center services: native messages passed on to the scripts, nothing
// reported while the local player is signed out, and the desktop stand-in's records kept in the
// writable data folder across restarts.
#include <string>
#include <vector>

#include "engine/native/game_center.h"
#include "engine/native/native_bridge.h"
#include "lua/lua_host_fixture.h"
#include "platform/app_store_helper.h"
#include "platform/game_center_helper.h"

namespace {

using engine::GameCenter;
using engine::LogType;

// Starts a host whose login script records every handler call, so a test can tell what reached the
// scripts from what was only logged.
class StoreTest : public testsupport::LuaHostTest {
protected:
    void SetUp() override {
        Script("Lua/FrameWork/Game.lua", R"(
            require "Login.SdkInterface"
            function Main() end
        )");
        Script("Lua/UI/Login/SdkInterface.lua", R"lua(
            heard = {}
            Login = { SdkInterface = setmetatable({}, { __index = function(_, name)
                return function(...)
                    heard[#heard + 1] = name .. "(" .. table.concat({...}, ",") .. ")"
                end
            end }) }
        )lua");
        // The scripts must be in place before the host starts, because Game.lua requires the
        // recording one.
        StartHost();
    }
    std::string Heard() { return Lua("return table.concat(heard, '|')"); }
};

TEST_F(StoreTest, PurchaseMessagesReachTheScriptsUnchangedAndFailuresOnlyTheLog) {
    // Creates the singleton up front; the messages below are addressed to its object by name.
    AppStoreHelper* store = AppStoreHelper::Instance();
    // Starting a purchase from a script is accepted here, while both purchase flags read false.
    EXPECT_EQ(Lua("local s = AppStoreHelper.Instance; s:StartBuyProduct('1', 'o', 'x', 'p');"
                  "return tostring(s:CanMakePay()) .. ' ' .. tostring(AppStoreHelper.isAppPurchase)"),
              "false false");
    // The receipt holds quotes and a comma, so any re-encoding or splitting on the way would show
    // in the comparison.
    const std::string receipt = R"({"productId":"gems_10","receipt":"a,b"})";
    const std::string holder = "(singleton) AppStoreHelper";
    engine::NativeBridge::SendMessage(holder, "BuyProductSuccess", receipt);
    // Messages find their method by name, so the spelling must match the helper's letter for
    // letter.
    engine::NativeBridge::SendMessage(holder, "BuyProudctFailed", "gems_10 cancelled");
    engine::NativeBridge::SendMessage(holder, "DebugUnityMessage", "hello");
    Eng().Frame();
    // Three messages were sent and one handler ran: the failure and the debug text end in the log.
    EXPECT_EQ(Lua("return #heard .. ' ' .. heard[1]"), "1 OnAppleBuyProductSucceed(" + receipt + ")");
    EXPECT_TRUE(log_.Contains("--------------buy success ---------" + receipt));
    EXPECT_TRUE(log_.Contains("------------ buy failed ----------gems_10 cancelled"));
    EXPECT_TRUE(log_.Contains("----------------Debug : hello-------------------"));
    EXPECT_TRUE(store);
}

TEST_F(StoreTest, SignInAnswersAndTheServersCheckReachTheScripts) {
    GameCenterHelper* gc = GameCenterHelper::Instance();
    engine::GameCenterPlayer player;
    player.userName = "Rabbit";
    player.playerId = "G:42";
    player.friends = {"Fox", "Owl"};
    // Makes the next sign-in fail; the same player is allowed in further down.
    player.signsIn = false;
    GameCenter::SetLocalPlayer(player);
    gc->Authenticate();
    EXPECT_EQ(Heard(), "");  // completions come on a later frame
    Eng().Frame();
    EXPECT_EQ(Heard(), "OnGameCenterLoginFail()");
    EXPECT_TRUE(log_.Contains("*** HandleAuthenticated: success = False"));

    player.signsIn = true;
    GameCenter::SetLocalPlayer(player);
    gc->Authenticate();
    Eng().Frame();
    EXPECT_TRUE(log_.Contains("UserName:Rabbit\nUser ID:G:42 \nIsUnderage: False"));
    // Called directly instead of through a native completion. The player has two friends, hence
    // two lines.
    gc->HandleFriendsLoaded(true);
    EXPECT_EQ(log_.Count(LogType::Log, "* friend = "), 2);

    const std::string holder = "(singleton) GameCenterHelper";
    engine::NativeBridge::SendMessage(holder, "GameCenterVerifyFail", "bad signature");
    engine::NativeBridge::SendMessage(holder, "GameCenterVerifySuccess", "session-9");
    Eng().Frame();
    // The list is cumulative and in order. The successful sign-in added nothing by itself;
    // StartNetHost comes with the verification message and combines the local player's id "G:42"
    // with that message's text "session-9".
    EXPECT_EQ(Heard(), "OnGameCenterLoginFail()|OnLoginFailed()|StartNetHost(G:42,session-9)");
    EXPECT_TRUE(log_.Contains("GameCenter 验证失败, error : bad signature"));
    EXPECT_TRUE(log_.Contains("GameCenter 验证成功,   --session-9"));
}

TEST_F(StoreTest, ReportsNeedASignedInPlayerAndAreKeptAcrossRestarts) {
    GameCenterHelper* gc = GameCenterHelper::Instance();
    engine::GameCenterPlayer player;
    player.playerId = "G:7/../x";  // an id is never a path
    GameCenter::SetLocalPlayer(player);

    // The player is set but not authenticated, so all three requests must be dropped without even
    // a failing completion. Two frames are run to give a late one time to appear.
    gc->ReportScore("distance", 500);
    gc->ReportProgress("first_run", 50);
    gc->ShowLeaderboard();
    Eng().RunFrames(2);
    EXPECT_EQ(log_.Count(LogType::Log, "HandleScoreReported"), 0);  // no completion at all
    EXPECT_EQ(log_.Count(LogType::Log, "HandleProgressReported"), 0);
    EXPECT_EQ(log_.Count(LogType::Log, "leaderboard screen"), 0);
    EXPECT_TRUE(GameCenter::BestScores().empty());

    gc->Authenticate();
    Eng().Frame();
    // Later reports are both lower and higher than the first. Of the scores 500, 300 and 800 the
    // best, 800, must remain; of the progress values 50, 20 and 150 the last passes the limit and
    // must end as 100.
    struct Report {
        std::int64_t score;
        double progress;
    } reports[] = {{500, 50}, {300, 20}, {800, 150}};
    for (const Report& r : reports) {
        gc->ReportScore("distance", r.score);
        gc->ReportProgress("first_run", r.progress);
    }
    Eng().Frame();
    // The report of 300 also completes with success, although it does not replace the 500 before
    // it.
    EXPECT_EQ(log_.Count(LogType::Log, "*** HandleScoreReported: success = True"), 3);
    EXPECT_EQ(log_.Count(LogType::Log, "*** HandleProgressReported: success = True"), 3);

    // A restart: the process forgets everything but the data folder.
    GameCenter::Reset();
    // Records belong to a player, so the same one is set again before reading. No sign-in is
    // needed to read them back.
    GameCenter::SetLocalPlayer(player);
    EXPECT_EQ(GameCenter::BestScores(), (std::map<std::string, std::int64_t>{{"distance", 800}}));
    EXPECT_DOUBLE_EQ(GameCenter::AchievementProgress("first_run"), 100);
    // In the file name ':' and '/' become '_' while dots stay, so "G:7/../x" gives "G_7_.._x" and
    // remains one name inside the GameCenter folder.
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "data" / "GameCenter" / "G_7_.._x.json"));

    // Another player has records of its own.
    engine::GameCenterPlayer other;
    other.playerId = "G:8";
    GameCenter::SetLocalPlayer(other);
    EXPECT_TRUE(GameCenter::BestScores().empty());
}

}  // namespace
