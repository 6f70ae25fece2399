// The scripts' side of networking, through the real Lua host: NetMgr, MsgUtil and IPv6Util
// called from Lua, and received messages and failures arriving in the script module Net.
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/paths/builtin_resources.h"
#include "lua/lua_host_fixture.h"
#include "net/msg_util.h"
#include "net/net_mgr.h"
#include "net/net_script_host.h"
#include "net/net_settings.h"
#include "net_test_support.h"
#include "resload/res_config.h"

using nettest::Bytes;
using nettest::RawPeer;
using nettest::ServerFrame;

namespace {

class NetLuaTest : public testsupport::LuaHostTest {
protected:
    // The configuration and both scripts are in place before the host starts. The keys are the
    // nettest ones because the tests decrypt requests with those same constants.
    void SetUp() override {
        engine::BuiltinResources::Register(
            "Config/packageConfig", std::string(R"({"luaKey": ")") + kKey + R"(", "netOutKey": ")" + nettest::kOutKey +
                                        R"(", "netMixKey": ")" + nettest::kMixKey + R"("})");
        ResConfig::Reset();
        // The table got is global so that later chunks can read it, while note is local to this
        // file. Scripts that replace Net.ReceiveMsg therefore append to got themselves or define a
        // note of their own.
        Script("Lua/FrameWork/Net.lua", R"(
            Net = {}
            got = {}
            local function note(s) got[#got + 1] = s end
            function Net.ReceiveMsg(id, reader) note(id .. ":" .. reader:ReadRemaining()) end
            function Net.NetOutTime(err) note("out:" .. err) end
            function Net.NetConnectError(err) note("connect:" .. err) end
        )");
        Script("Lua/FrameWork/Game.lua", R"(
            require "Net"
            function Main() end
        )");
        StartHost();
    }
    // Joins the notes with '|', and gives an empty string while there are none.
    std::string Got() { return Lua("return table.concat(got, '|')"); }
    // Runs a frame before each check, because messages reach the scripts during a frame.
    bool PumpUntil(const std::function<bool()>& done) {
        return nettest::WaitFor([&] {
            Eng().Frame();
            return done();
        });
    }
    // Init can finish before Accept is called, since the system completes the connect for a
    // listening socket. A failed ASSERT here leaves just this helper, and the test goes on.
    void Connect() {
        Lua("NetMgr.Instance:Init('127.0.0.1', " + std::to_string(peer_.Port()) + ")");
        ASSERT_TRUE(peer_.Accept());
    }
    // Sends `frames` and runs one frame once all of them wait, so that one dispatch takes them.
    void DispatchTogether(const std::vector<Bytes>& frames) {
        Bytes stream;
        for (const Bytes& f : frames) stream.insert(stream.end(), f.begin(), f.end());
        peer_.Write(stream);
        ASSERT_TRUE(nettest::WaitFor([&] { return NetMgr::Instance()->PendingMsgCount() >= frames.size(); }));
        Eng().Frame();
    }
    RawPeer peer_;
};

TEST_F(NetLuaTest, ScriptsSendAndReceiveAndHearOfTheEnd) {
    Connect();
    Lua("NetMgr.Instance:SendMsg(42, 'hello')");
    const Bytes frame = peer_.ReadRequest();
    // Eleven header bytes and one 16-byte block: the five bytes of "hello" are padded to a full
    // block.
    ASSERT_EQ(frame.size(), 27u);
    EXPECT_EQ(nettest::Big32(&frame[5]), 42);
    // The salt is two bytes, high one first, and its decimal text is appended to the out key.
    // Bytes 1 and 2 give 258, so the key ends in "258".
    const int salt = (frame[9] << 8) | frame[10];
    Bytes plain = NetMgr::Decrypt(Bytes(frame.begin() + 11, frame.end()), nettest::kOutKey + std::to_string(salt));
    // Decrypt gives back the padding as well, so the text is cut to its known length.
    plain.resize(5);
    EXPECT_EQ(plain, Bytes({'h', 'e', 'l', 'l', 'o'}));

    // Both frames go out in one write. The empty body of message 8 shows as "8:" with nothing
    // after it.
    peer_.Write(nettest::Concat({ServerFrame(7, {'a', 'b', 'c'}), ServerFrame(8)}));
    ASSERT_TRUE(PumpUntil([&] { return Got() == "7:abc|8:"; })) << Got();
    peer_.Close();
    ASSERT_TRUE(PumpUntil([&] { return Got().find("out:") != std::string::npos; })) << Got();
    // The whole record is compared, so a second report or a stray message before the end would
    // fail here.
    EXPECT_EQ(Got(), "7:abc|8:|out:Net connection closed by the server");
    EXPECT_EQ(Lua("return tostring(NetMgr.Instance.OffLine)"), "true");
}

TEST_F(NetLuaTest, FailuresReachTheScriptsAsErrorsOrAsNetConnectError) {
    EXPECT_EQ(Lua("local ok, e = pcall(function() NetMgr.Instance:SendMsg(1) end) return tostring(ok)"), "false")
        << "sending before Init is the script's error";
    // match gives nil for any other error text, and joining nil to a string raises an error, so
    // the wrong failure cannot pass.
    EXPECT_EQ(Lua("local ok, e = pcall(function() NetMgr.Instance:Init('no-such-host.invalid', 80) end) "
                  "return tostring(ok) .. ' ' .. tostring(e):match('NetMgr.Init failed') "),
              "false NetMgr.Init failed");
    EXPECT_EQ(Got(), "") << "an unresolvable host is no connect failure";

    int port;
    {
        // Takes a free port and gives it up at the end of the block, so that the connect below
        // finds nobody listening.
        RawPeer gone;
        port = gone.Port();
    }
    Lua("NetMgr.Instance:Init('127.0.0.1', " + std::to_string(port) + ")");
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(Got().rfind("connect:SocketException", 0), 0u) << Got();
}

TEST_F(NetLuaTest, ScriptListenersTakeTheirIdsAndAreKnownByTheirFunction) {
    // The function is also stored in the global listener, since a local one would be out of reach
    // for the later chunk that removes it.
    Lua(R"(
        local function heard(bytes) got[#got + 1] = "heard:" .. bytes end
        listener = heard
        k1 = MsgUtil.addEventListener("7", heard)
        k2 = MsgUtil.addEventListener("7", heard)
        k3 = MsgUtil.addEventListener("9", function() end)
    )");
    // The same function under the same type keeps its key, as it does for C++ callbacks.
    EXPECT_EQ(Lua("return tostring(k1 == k2) .. ' ' .. tostring(k1 ~= k3)"), "true true");
    // nil is no listener: nothing is added, and its key is no listener's.
    EXPECT_EQ(Lua("return MsgUtil.addEventListener('8', nil) .. ' ' .. tostring(MsgUtil.IsAddListener('8'))"),
              "-1 false");
    Connect();
    // Message 7 has a listener and goes there. Message 8 has none and goes to Net.ReceiveMsg.
    peer_.Write(nettest::Concat({ServerFrame(7, {'x', 'y'}), ServerFrame(8, {'z'})}));
    ASSERT_TRUE(PumpUntil([&] { return Got() == "heard:xy|8:z"; })) << Got();

    // The removal comes from another chunk and names the function, not the key, so the binding
    // must recognise a function it has seen before. The next message 7 then falls back to
    // Net.ReceiveMsg.
    Lua("MsgUtil.removeEventListener('7', listener)");
    EXPECT_EQ(Lua("return tostring(MsgUtil.IsAddListener('7')) .. ' ' .. tostring(MsgUtil.IsAddListener('9'))"),
              "false true");
    peer_.Write(ServerFrame(7, {'w'}));
    ASSERT_TRUE(PumpUntil([&] { return Got() == "heard:xy|8:z|7:w"; })) << Got();
}

TEST_F(NetLuaTest, AReaderKeptForALaterMessageStillReadsItsOwnBytes) {
    // Message 7 reads 'a', which is 97, and keeps its reader. During message 8 the kept reader
    // must still give "bc", and the new reader then gives 'x', which is 120.
    Lua(R"(
        function Net.ReceiveMsg(id, reader)
            if kept then note(id .. ":kept " .. kept:ReadRemaining()) end
            note(id .. ":" .. reader:ReadByte())
            kept = reader
        end
        function note(s) got[#got + 1] = s end
    )");
    Connect();
    // The second message's array would be the first one's, filled again, if it went back.
    peer_.Write(ServerFrame(7, {'a', 'b', 'c'}));
    // The second message is written after the first has been handled, so that an array handed back
    // could be taken for it.
    ASSERT_TRUE(PumpUntil([&] { return Got() == "7:97"; })) << Got();
    peer_.Write(ServerFrame(8, {'x', 'y', 'z'}));
    ASSERT_TRUE(PumpUntil([&] { return Got().size() > 5; })) << Got();
    EXPECT_EQ(Got(), "7:97|8:kept bc|8:120");
}

TEST_F(NetLuaTest, AFailingHandlerInALongFrameLosesOnlyItsMessageAndEveryOtherRunsOnceInOrder) {
    // The count goes up before the error is raised, so calls includes the failing message and
    // would show a second attempt at it.
    Lua(R"(
        calls = 0
        function Net.ReceiveMsg(id, reader)
            calls = calls + 1
            if id == 40 then error("message forty broke") end
            got[#got + 1] = id .. "=" .. reader:ReadByte()
        end
    )");
    Connect();
    // More messages than go into the machine at once, so the failure is in a later part.
    std::vector<Bytes> frames;
    // The one-byte body is the id plus 100, from 101 to 170, which fits a byte and ties each body
    // to its id.
    for (int id = 1; id <= 70; ++id) frames.push_back(ServerFrame(id, {static_cast<std::uint8_t>(id + 100)}));
    std::string before, after;
    for (int id = 1; id < 40; ++id)
        before += (before.empty() ? "" : "|") + std::to_string(id) + "=" + std::to_string(id + 100);
    // Starts with the separator, unlike before, so that the two can simply be joined: "...39=139"
    // and then "|41=141...".
    for (int id = 41; id <= 70; ++id) after += "|" + std::to_string(id) + "=" + std::to_string(id + 100);
    DispatchTogether(frames);
    EXPECT_EQ(Got(), before);
    // Messages 1 to 40 were called, 40 failed, and 41 to 70 are still queued.
    EXPECT_EQ(Lua("return calls"), "40");
    EXPECT_EQ(log_.Count(engine::LogType::Error, "the handler of message 40 failed"), 1);
    EXPECT_TRUE(log_.Contains(": message forty broke")) << "the error keeps its script location";
    EXPECT_TRUE(log_.Contains("stack traceback:"));
    EXPECT_EQ(NetMgr::Instance()->PendingMsgCount(), 30u) << "the rest wait for the next frame";
    Eng().Frame();
    EXPECT_EQ(Got(), before + after);
    // 40 calls and the 30 of the next frame: message 40 was not tried again.
    EXPECT_EQ(Lua("return calls"), "70");
}

TEST_F(NetLuaTest, ListenersChangedByAHandlerDecideForTheLaterMessagesOfTheSameFrame) {
    // The listener is added by message 5 and removed by message 7 through the same function value,
    // heard.
    Lua(R"(
        local function heard(bytes) got[#got + 1] = "heard:" .. bytes end
        function Net.ReceiveMsg(id, reader)
            got[#got + 1] = id .. ":" .. reader:ReadRemaining()
            if id == 5 then MsgUtil.addEventListener("6", heard) end
            if id == 7 then MsgUtil.removeEventListener("6", heard) end
        end
    )");
    Connect();
    DispatchTogether((std::vector<Bytes>{ServerFrame(6, {'a'}), ServerFrame(5, {'b'}), ServerFrame(6, {'c'}),
                                         ServerFrame(6, {'d'}), ServerFrame(7, {'e'}), ServerFrame(6, {'f'})}));
    // The first 6 comes before the listener exists and the last one after its removal, so both go
    // to the script. The two between them are heard by the listener.
    EXPECT_EQ(Got(), "6:a|5:b|heard:c|heard:d|7:e|6:f");
}

TEST_F(NetLuaTest, ABodyLeftOutOrNilIsSentEmpty) {
    Connect();
    // A left-out argument and an explicit nil are different argument counts in Lua, so both are
    // tried.
    for (const auto& [call, id] : std::vector<std::pair<std::string, int>>{{"NetMgr.Instance:SendMsg(43)", 43},
                                                                           {"NetMgr.Instance:SendMsg(44, nil)", 44}}) {
        Lua(call);
        const Bytes frame = peer_.ReadRequest();
        // The header alone: an empty body gets no padding block.
        ASSERT_EQ(frame.size(), 11u) << call;
        EXPECT_EQ(nettest::Big32(&frame[5]), id) << call;
    }
}

TEST_F(NetLuaTest, ScramblingAndAddressesAreScriptCalls) {
    // The text holds bytes above 0x7F, so the round trip also shows that the bindings pass raw
    // bytes in both directions.
    EXPECT_EQ(Lua("return NetMgr.MixBytes2String(NetMgr.String2MixBytes('\xE5\x85\x94 runs'))"), "\xE5\x85\x94 runs");
    // Five bytes give one full block of 16.
    EXPECT_EQ(Lua("return #NetMgr.Encrypt('abcde', '0123456789abcdef')"), "16");
    EXPECT_EQ(Lua("return IPv6Util.GetIpAddressByHostName('0:0:0:0:0:0:0:1')"), "::1");
}

}  // namespace

namespace {

TEST_F(NetLuaTest, TheNetworkKeysNeverReachTheLog) {
    // Both keys must have come through from the configuration before the masking is tried.
    ASSERT_FALSE(NetSettings::OutKey().empty());
    ASSERT_FALSE(NetSettings::MixKey().empty());
    const std::string out = nettest::kOutKey, mix = nettest::kMixKey;
    // Script output and the C++ log call are separate ways into the log, and the keys must be
    // masked in both.
    Lua("print('keys: ' .. '" + out + "' .. ' and ' .. '" + mix + "')");
    engine::Log::Warning("mix " + mix);
    EXPECT_FALSE(log_.Contains(out));
    EXPECT_FALSE(log_.Contains(mix));
    // Just the key is replaced. The text around it stays readable.
    EXPECT_TRUE(log_.Contains("mix ***"));
}

}  // namespace
