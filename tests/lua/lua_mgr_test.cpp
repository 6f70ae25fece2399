// LuaMgr: start-up over packed scripts, the three call forms, engine events into GameMgr.
#include <any>
#include <span>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "lua_host_fixture.h"

namespace {

// A run's records (as the network manager builds them) over ids and byte spans side by side.
std::vector<NetRunMessage> Records(std::span<const std::int32_t> ids,
                                   std::span<const std::span<const std::uint8_t>> bytes) {
    std::vector<NetRunMessage> run;
    // The shorter of the two lists sets the length, so an id without bytes, or bytes without an
    // id, gives no record. A record holds only a pointer and a size, so the caller's bytes must
    // stay in place until the run has been delivered.
    for (std::size_t i = 0; i < ids.size() && i < bytes.size(); ++i)
        run.push_back({bytes[i].data(), static_cast<std::uint32_t>(bytes[i].size()), ids[i]});
    return run;
}

using engine::Input;
using engine::KeyCode;
using engine::LogType;

// A GameMgr that writes every call into the global list `calls`.
const char kGameMgr[] = R"(
calls = {}
local function note(s) calls[#calls + 1] = s end
GameMgr = {
    ExitClick = function() note("ExitClick") end,
    OnKeyDown = function(key) note("OnKeyDown " .. key) end,
    OnApplicationFocus = function(on) note("Focus " .. tostring(on)) end,
    OnApplicationPause = function(on) note("Pause " .. tostring(on)) end,
    OnApplicationQuit = function() print("quit") end,
}
)";

// The tests share three scripts: a GameMgr that logs its calls, a main script, and a module
// reached by a dotted name. Results are read back through the global `calls`, joined into one
// string, so one comparison checks content, order and count.
class LuaHost : public testsupport::LuaHostTest {
protected:
    // Script only records text in a map keyed by path, and StartHost writes the files. A test may
    // therefore register the same path again before StartHost to replace a script for itself.
    void SetUp() override {
        Script("Lua/FrameWork/GameMgr.lua", kGameMgr);
        // The bare name GameMgr has to resolve to Lua/FrameWork and Login.SdkInterface to
        // Lua/UI/Login, so loading this script also exercises the module search. Main stores the
        // frame it ran in, which the start-up test reads.
        Script("Lua/FrameWork/Game.lua", R"(
            require "GameMgr"
            require "Login.SdkInterface"
            function Main() mainAt = Time.frameCount end
        )");
        // OnPay looks up the global `calls` when it is called, not when it is loaded. The second
        // argument goes through tostring because concatenating nil or a boolean would raise an
        // error.
        Script("Lua/UI/Login/SdkInterface.lua", R"(
            Login = { SdkInterface = {} }
            function Login.SdkInterface.OnPay(a, b) calls[#calls + 1] = "OnPay " .. a .. "+" .. tostring(b) end
        )");
    }
    // An empty list gives an empty string. Entries must be strings or numbers, since table.concat
    // raises an error on anything else.
    std::string Calls() { return Lua("return table.concat(calls, '|')"); }
};

TEST_F(LuaHost, StartsInOrderAndRunsMainAfterThePhysicsStep) {
    std::vector<std::string> events;
    EventDispatcher* d = EventDispatcher::Instance();
    // The listeners go in before the host starts, because both events are sent during start-up. A
    // payload adds "=" and its text, so "DownLoadText=" means an empty string was sent, while a
    // plain "GameIntoLogin" means no payload at all.
    for (const char* name : {"DownLoadText", "GameIntoLogin"}) {
        d->AddListener(name, EventDispatcherDelegate([&events, name](const std::any& payload) {
                           events.push_back(std::string(name) +
                                            (payload.has_value() ? "=" + std::any_cast<std::string>(payload) : ""));
                       }));
    }
    int mainReturned = 0;
    LuaMgr::MainReturned.Add([&] { ++mainReturned; });
    // Passing false keeps StartHost from running frames, so the test can look at the state after
    // each single frame.
    LuaMgr& mgr = StartHost(false);
    Eng().Frame();  // Start: the state exists, the scripts are not read yet
    ASSERT_TRUE(mgr.lua);
    EXPECT_FALSE(mgr.Started());
    EXPECT_TRUE(events.empty());
    Eng().Frame();  // the first physics step: manifest, main script, Main
    EXPECT_TRUE(mgr.Started());
    EXPECT_EQ(events, (std::vector<std::string>{"DownLoadText=", "GameIntoLogin"}));
    EXPECT_EQ(mainReturned, 1);
    // Main ran in the second frame. The number comes back as "2" because lua_isstring also accepts
    // numbers and lua_tostring converts them.
    EXPECT_EQ(Lua("return mainAt"), "2");
    EXPECT_TRUE(mgr.loop);
    EXPECT_EQ(Lua("return type(require('cjson').encode)"), "function");
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LuaHost, CallsBeforeTheStateExistDoNothing) {
    // Instance makes the manager, but no frame has run, so it has no Lua state yet. All three call
    // forms must return quietly here, and the saved form must not leave an entry in FuncDic.
    LuaMgr& mgr = *LuaMgr::Instance();
    mgr.CallLuaFunc("GameMgr", "ExitClick");
    mgr.CallLuaFuncSaved("Net", "NetOutTime", std::string("x"));
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 1, engine::lua::ByteReader());
    EXPECT_TRUE(mgr.FuncDic.empty());
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LuaHost, TheNetworkFormCachesOnlyWhatResolved) {
    LuaMgr& mgr = StartHost();
    // Two identical calls must log two errors: a failed lookup is not remembered, so a function
    // defined later can still be found.
    for (int i = 0; i < 2; ++i) mgr.CallLuaNetFun("Net", "ReceiveMsg", 5, engine::lua::ByteReader({1, 0, 0, 0}));
    EXPECT_EQ(log_.Count(LogType::Error, "'Net.ReceiveMsg' does not exist"), 2);
    // A run logs its miss for each message too, and all of them are taken.
    const std::vector<std::uint8_t> body = {1, 0, 0, 0};
    const std::vector<std::int32_t> ids = {5, 6, 7};
    const std::vector<std::span<const std::uint8_t>> run(3, body);
    std::size_t handled = 0;
    // The 4 is the offset at which reading starts in each message, here just past its first four
    // bytes. With no handler to call, the three messages still count as handled and add three
    // errors to the two above, which makes five.
    mgr.CallLuaNetFuns("Net", "ReceiveMsg", Records(ids, run), 4, handled);
    EXPECT_EQ(handled, 3u);
    EXPECT_EQ(log_.Count(LogType::Error, "'Net.ReceiveMsg' does not exist"), 5);
    EXPECT_TRUE(mgr.FuncDic.empty());

    // The function exists only from here on. The next network call finds it and keeps it under the
    // key "Net.ReceiveMsg".
    Lua("Net = { ReceiveMsg = function(id, bb) calls[#calls + 1] = 'msg ' .. id .. ':' .. bb:ReadInt() end }");
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 7, engine::lua::ByteReader({9, 0, 0, 0}));
    EXPECT_EQ(mgr.FuncDic.count("Net.ReceiveMsg"), 1u);
    // Replacing the table field does not touch the kept function. Message 8 therefore still
    // reaches the old one and reads 2, while CallLuaFunc looks the name up again and reaches the
    // new one.
    Lua("Net.ReceiveMsg = function() calls[#calls + 1] = 'replaced' end");
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 8, engine::lua::ByteReader({2, 0, 0, 0}));  // the kept function
    mgr.CallLuaFunc("Net", "ReceiveMsg", 0);                                           // resolved afresh
    EXPECT_EQ(Calls(), "msg 7:9|msg 8:2|replaced");
}

TEST_F(LuaHost, AReaderKeptPastItsCallKeepsReadingTheSameBytes) {
    LuaMgr& mgr = StartHost();
    Lua(R"(
        kept = {}
        Net = { ReceiveMsg = function(id, bb)
            kept[#kept + 1] = bb
            calls[#calls + 1] = id .. ':' .. bb:ReadInt() .. '/' .. bb.Remaining
        end }
    )");
    // Six bytes: ReadInt takes the first four and returns 9, which leaves the two letters, so the
    // handler logs "7:9/2". The letters are read later through the kept reader.
    engine::lua::ByteReader reader({9, 0, 0, 0, 'h', 'i'});
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 7, reader);
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 8, engine::lua::ByteReader({5, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Calls(), "7:9/2|8:5/2");
    // The bytes went with the reader; the caller's is empty and reusable.
    EXPECT_EQ(reader.Length(), 0u);
    EXPECT_EQ(reader.Position(), 0u);
    // New bytes go into the caller's reader before the kept one is read again. If the two still
    // shared storage, kept[1] would show these instead of "hi".
    reader = engine::lua::ByteReader({1, 2, 3, 4});
    Lua("collectgarbage()");
    // Reading goes on where the handler stopped: kept[1] gives its last two bytes and ends at
    // position 6, and kept[2] reads 1, 0 as the short 1.
    EXPECT_EQ(Lua("return kept[1]:ReadRemaining() .. '|' .. kept[2]:ReadShort() .. '|' .. kept[1].Position"), "hi|1|6");
    EXPECT_EQ(Lua("return tostring(IsNull(kept[1]))"), "false");

    // Small readers travel with their bytes inside the userdata, large ones with their own
    // array, and a reader over bytes the caller reuses (the network manager's) is copied: each
    // reads as it was handed over, after the caller's bytes are gone or overwritten.
    std::vector<std::uint8_t> big(LuaMgr::kInlineReaderBytes + 100, 'b');
    // The first four bytes become 3, 0, 0, 0, so the handler's ReadInt returns 3. Of the
    // kInlineReaderBytes + 100 bytes, kInlineReaderBytes + 96 are then left. The extra 100 puts
    // this reader over the inline limit.
    std::fill_n(big.begin(), 4, 0);
    big[0] = 3;
    std::vector<std::uint8_t> borrowed = {4, 0, 0, 0, 'o', 'k'};
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 9, engine::lua::ByteReader(big));
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 10, engine::lua::ByteReader::Over(borrowed));
    std::fill(borrowed.begin(), borrowed.end(), 0);
    big.clear();
    // Lua frees a userdata that has a finalizer only in the collection after the one that ran it,
    // so two full collections are needed to release what is no longer referenced.
    Lua("collectgarbage() collectgarbage()");
    EXPECT_EQ(Lua("return #kept[3]:ReadRemaining() .. '|' .. kept[3].Length .. '|' .. kept[4]:ReadRemaining()"),
              std::to_string(LuaMgr::kInlineReaderBytes + 96) + "|" + std::to_string(LuaMgr::kInlineReaderBytes + 100) +
                  "|ok");
    EXPECT_EQ(Calls(), "7:9/2|8:5/2|9:3/" + std::to_string(LuaMgr::kInlineReaderBytes + 96) + "|10:4/2");
}

// The run gets a pointer to this counter and stops after the message during which it changed. Only
// a change counts, not the value: the cases after "the watch moves" start with it above zero and
// still run on. It is a global because a lua_CFunction cannot capture.
std::uint32_t gRunWatch = 0;

TEST_F(LuaHost, TheNetworkFormForARunCallsOncePerMessageInOrderAndStopsWhereTold) {
    LuaMgr& mgr = StartHost();
    lua_State* L = mgr.lua->L();
    lua_pushcfunction(L, [](lua_State*) {
        ++gRunWatch;
        return 0;
    });
    lua_setglobal(L, "bump");
    // Ids start at 1, so 0 in failAt or bumpAt switches that behaviour off. The handler logs the
    // message before it fails or bumps, so the message that ends a run still appears in `calls`.
    Lua(R"(
        kept = {}
        Net = { ReceiveMsg = function(id, bb)
            kept[#kept + 1] = bb
            calls[#calls + 1] = id .. ':' .. bb:ReadByte()
            if id == failAt then error('message ' .. id .. ' broke') end
            if id == bumpAt then bump() end
        end }
    )");
    // 70 messages: more than one entry into the machine takes. Each is its id, then two bytes.
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<std::int32_t> ids;
    for (int id = 1; id <= 70; ++id) {
        ids.push_back(id);
        // Message 1 is 1, 0, 0, 0, 101, 51. Reading starts at offset 4, so the handler's ReadByte
        // returns id + 100 and one byte, id + 50, is left for the check on kept readers. The
        // largest value, 170, still fits in a byte.
        bytes.push_back({static_cast<std::uint8_t>(id), 0, 0, 0, static_cast<std::uint8_t>(id + 100),
                         static_cast<std::uint8_t>(id + 50)});
    }
    // The spans point into the inner vectors of `bytes`. Those must not be resized from here on,
    // and overwriting them later changes what a new run delivers.
    const std::vector<std::span<const std::uint8_t>> messages(bytes.begin(), bytes.end());
    // Builds the log for messages 1 to upTo in order; expected(2) is "1:101|2:102".
    auto expected = [](int upTo) {
        std::string out;
        for (int id = 1; id <= upTo; ++id)
            out += (id > 1 ? "|" : "") + std::to_string(id) + ":" + std::to_string(id + 100);
        return out;
    };
    struct Case {
        const char* name;
        int failAt, bumpAt;
        std::size_t handled;
        bool throws;
    };
    // The message that fails or moves the watch counts as handled. A failure at 33 gives 33, a
    // bump at 40 gives 40 without an exception, and failures at 1 and 70 cover both ends of the
    // run.
    for (const Case& c : {Case{"all", 0, 0, 70, false}, Case{"fails in the middle", 33, 0, 33, true},
                          Case{"the watch moves", 0, 40, 40, false}, Case{"fails first", 1, 0, 1, true},
                          Case{"fails last", 70, 0, 70, true}}) {
        Lua("calls = {} kept = {} failAt = " + std::to_string(c.failAt) + " bumpAt = " + std::to_string(c.bumpAt));
        // The count is an output argument rather than a return value, so it is still available
        // when the call leaves by an exception.
        std::size_t handled = 0;
        std::string error;
        try {
            mgr.CallLuaNetFuns("Net", "ReceiveMsg", Records(ids, messages), 4, handled, &gRunWatch);
        } catch (const engine::lua::LuaException& e) {
            error = e.what();
        }
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(Calls(), expected(static_cast<int>(c.handled))) << c.name;
        EXPECT_EQ(!error.empty(), c.throws) << c.name;
        if (c.throws) {
            EXPECT_NE(error.find(":6: message " + std::to_string(c.failAt) + " broke"), std::string::npos) << error;
            EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
        }
    }
    // After a failure the caller goes on from the message after the failing one: every
    // message is handled once, in order.
    {
        Lua("calls = {} kept = {} failAt = 20 bumpAt = 0");
        std::size_t from = 0;
        // The first entry handles 20 messages and throws, and the second starts at message 21 and
        // handles the other 50. The limit of three entries ends the loop even if a run reported no
        // progress.
        for (int entries = 0; from < ids.size() && entries < 3; ++entries) {
            std::size_t handled = 0;
            try {
                mgr.CallLuaNetFuns("Net", "ReceiveMsg",
                                   Records(std::span(ids).subspan(from), std::span(messages).subspan(from)), 4, handled,
                                   &gRunWatch);
            } catch (const engine::lua::LuaException&) {}
            // This runs after a throw as well as after a normal return. Since the failing message
            // is included in the count, it is not delivered a second time.
            from += handled;
        }
        EXPECT_EQ(from, ids.size());
        EXPECT_EQ(Calls(), expected(70));
    }
    // The script's readers hold copies: they read on after the caller's bytes are gone.
    for (auto& b : bytes) std::fill(b.begin(), b.end(), 0);
    Lua("collectgarbage() collectgarbage()");
    // `kept` was emptied before the resumed run, so it holds 70 readers. Each has read one byte
    // from offset 4 and stands at 5 of 6. The next bytes are 1 + 50 = 51 and 70 + 50 = 120,
    // although the caller's bytes are now zero.
    EXPECT_EQ(
        Lua("return #kept .. ' ' .. kept[1].Position .. '/' .. kept[1].Length .. ' ' .. kept[1]:ReadByte() .. ' ' .. "
            "kept[70]:ReadByte()"),
        "70 5/6 51 120");
    Lua("calls = {} failAt = 0 bumpAt = 0");
    std::size_t handled = 0;
    // The ids come from the records, not from the message bytes, so they are still 1 to 3 while
    // the zeroed bodies read as 0. This call also leaves out the watch pointer, which is optional.
    mgr.CallLuaNetFuns("Net", "ReceiveMsg", Records(std::span(ids).first(3), std::span(messages).first(3)), 4, handled);
    EXPECT_EQ(Calls(), "1:0|2:0|3:0");
}

// A handler may cause a run of its own (the engine dispatching from inside a script): the inner
// run is whole, and a failure of the outer handler after it is counted for the outer run.
LuaMgr* gNestedHost = nullptr;
// Set only once the inner run has returned, so it would stay 0 if that run threw. Like the host
// pointer it is a global, because the C function given to Lua cannot capture locals.
std::size_t gNestedHandled = 0;

TEST_F(LuaHost, ARunStartedFromAHandlerKeepsTheOuterRunsCount) {
    LuaMgr& mgr = StartHost();
    gNestedHost = &mgr;
    lua_State* L = mgr.lua->L();
    lua_CFunction nested = [](lua_State*) {
        static const std::vector<std::uint8_t> body = {0, 0, 0, 0, 7};
        const std::vector<std::int32_t> ids = {101, 102};
        const std::vector<std::span<const std::uint8_t>> run(2, body);
        std::size_t handled = 0;
        // The inner run goes to the same ReceiveMsg handler. Its ids, 101 and 102, differ from the
        // id 2 that starts a nested run, so the nesting ends at one level.
        gNestedHost->CallLuaNetFuns("Net", "ReceiveMsg", Records(ids, run), 4, handled);
        gNestedHandled = handled;
        return 0;
    };
    lua_pushcfunction(L, nested);
    lua_setglobal(L, "nested");
    Lua(R"(
        Net = { ReceiveMsg = function(id, bb)
            calls[#calls + 1] = id .. ':' .. bb:ReadByte()
            if id == 2 then nested() error('after the inner run') end
        end }
    )");
    const std::vector<std::uint8_t> body = {0, 0, 0, 0, 1};
    const std::vector<std::int32_t> ids = {1, 2, 3};
    const std::vector<std::span<const std::uint8_t>> run(3, body);
    std::size_t handled = 0;
    EXPECT_THROW(mgr.CallLuaNetFuns("Net", "ReceiveMsg", Records(ids, run), 4, handled), engine::lua::LuaException);
    // The outer run handled message 1 and then message 2, which failed after its inner run;
    // message 3 was not delivered. The inner run's two messages must neither be added to this
    // count nor overwrite it.
    EXPECT_EQ(handled, 2u);
    EXPECT_EQ(gNestedHandled, 2u);
    EXPECT_EQ(Calls(), "1:1|2:1|101:7|102:7");
}

// A run's readers are made by compiled script code, not through the C API; to scripts they
// are the same ByteReader: every operation gives what a reader made by ByteReader.New over the
// same bytes gives, errors included, and a value that only looks like one is refused.
TEST_F(LuaHost, TheReadersOfARunBehaveAsTheBoundReader) {
    LuaMgr& mgr = StartHost();
    Lua("kept = {} Net = { ReceiveMsg = function(id, bb) kept[#kept + 1] = bb end }");
    // After the four skipped bytes the values are the short -2, the unsigned short 22136, the int
    // 4660, the float 1.0 and the largest 64-bit integer, then three letters. That makes 27 bytes
    // and gives the typed reads both signs and a value too large for a double to hold exactly.
    const std::vector<std::uint8_t> body = {1,    0,    0,    0,    0xfe, 0xff, 0x78, 0x56, 0x34, 0x12, 0,   0,   0,  0,
                                            0x80, 0x3f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 'h', 'i', '!'};
    const std::vector<std::int32_t> ids = {1};
    const std::vector<std::span<const std::uint8_t>> run = {body};
    std::size_t handled = 0;
    mgr.CallLuaNetFuns("Net", "ReceiveMsg", Records(ids, run), 4, handled);
    ASSERT_EQ(handled, 1u);
    Lua("collectgarbage() collectgarbage()");
    const std::string bodyText(body.begin(), body.end());
    lua_State* L = mgr.lua->L();
    lua_pushlstring(L, bodyText.data(), bodyText.size());
    lua_setglobal(L, "body");
    // Each step runs on both readers in turn; the results (or errors) are compared as text.
    const char* steps[] = {"r.Length",
                           "r.Position",
                           "r:ReadShort()",
                           "r:ReadUShort()",
                           "r:ReadInt()",
                           "r:ReadFloat()",
                           "tostring(r:ReadLong())",
                           "r.Remaining",
                           "r:ReadBytes(2)",
                           "r:ReadBytes(5)",
                           "r.Position",
                           "r:ReadRemaining(0)",
                           "r:ReadBool()",
                           "r:ReadRemaining()",
                           "r:ReadByte()",
                           "r:ReadDouble()",
                           "r.Remaining",
                           "(function() r.Position = 1 end)()",
                           "r.ReadInt()",
                           "r.ReadInt('x')",
                           "r:NoSuchMember()",
                           "r.NoSuchMember",
                           "IsNull(r)",
                           "r == r",
                           "r == nil",
                           "(tostring(r):gsub(': .*', ''))"};
    // The bound reader skips four bytes with ReadInt so that both start at position 4. One
    // compiled function runs on both, so error texts carry the same chunk name and line and can be
    // compared directly. The steps share the two readers, so their order matters: each starts
    // where the previous one stopped.
    Lua(R"(
        bound = ByteReader.New(body)
        bound:ReadInt()
        function step(code)
            local f = assert(loadstring("local r = ... return " .. code, "step"))
            local function outcome(r)
                local ok, v = pcall(f, r)
                return (ok and "" or "error: ") .. tostring(v)
            end
            return outcome(kept[1]) .. " | " .. outcome(bound)
        end
    )");
    for (const char* code : steps) {
        // Long brackets let a step contain quotes without escaping. A step must not contain two
        // closing square brackets in a row, which would end the string early.
        const std::string both = Lua("return step([[" + std::string(code) + "]])");
        const std::size_t bar = both.find(" | ");
        ASSERT_NE(bar, std::string::npos) << both;
        EXPECT_EQ(both.substr(0, bar), both.substr(bar + 3)) << code;
    }
    // The steps read to the end of the 27 bytes. The later step that assigns Position = 1 must
    // therefore not have moved the reader.
    EXPECT_EQ(Lua("return tostring(kept[1].Position) .. ' ' .. tostring(kept[1].Length)"), "27 27");
    // Other cdata are no readers, whatever their bytes: a type error, not a read.
    for (const char* self : {"require('ffi').new('uint8_t', 7)", "0x43525642LL", "require('ffi').new('uint64_t[4]')"}) {
        // The method is taken from a genuine reader and called with a foreign value as self. The
        // word "read" comes back only if the call was accepted, so the checks want another text,
        // one that names ReadInt.
        const std::string error =
            Lua(std::string("local ok, e = pcall(kept[1].ReadInt, ") + self + ") return ok and 'read' or e");
        EXPECT_NE(error, "read") << self;
        EXPECT_NE(error.find("ReadInt"), std::string::npos) << self << ": " << error;
    }
}

// Readers of every size a run makes (none, shorter than the place reading starts at, around
// the sizes readers are made in, long) hold their bytes, also once collected around and after
// the run's memory is gone.
TEST_F(LuaHost, TheReadersOfARunHoldTheirBytesWhateverTheirSize) {
    LuaMgr& mgr = StartHost();
    Lua("kept = {} Net = { ReceiveMsg = function(id, bb) kept[#kept + 1] = bb end }");
    const std::size_t sizes[] = {0, 2, 4, 5, 16, 17, 31, 128, 129, 4000};
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<std::int32_t> ids;
    for (const std::size_t size : sizes) {
        std::vector<std::uint8_t> b(size);
        // The starting letter depends on the size, so mixed-up readers would show: size 5 gives
        // "fghij", size 4 gives "efgh". The letters repeat after 26.
        for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>('a' + (size + i) % 26);
        bytes.push_back(std::move(b));
        ids.push_back(static_cast<std::int32_t>(size));
    }
    {
        const std::vector<std::vector<std::uint8_t>> copies = bytes;  // gone before the readers are read
        const std::vector<std::span<const std::uint8_t>> run(copies.begin(), copies.end());
        std::size_t handled = 0;
        mgr.CallLuaNetFuns("Net", "ReceiveMsg", Records(ids, run), 4, handled);
        EXPECT_EQ(handled, std::size(sizes));
    }
    Lua("collectgarbage() collectgarbage()");
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const std::string at = "kept[" + std::to_string(i + 1) + "]";
        // A message shorter than the start offset begins at its own end: size 2 gives position 2
        // and nothing to read, while size 5 starts at 4 and leaves the single byte "j".
        const std::size_t from = std::min<std::size_t>(4, sizes[i]);
        EXPECT_EQ(Lua("return " + at + ".Length .. ',' .. " + at + ".Position"),
                  std::to_string(sizes[i]) + "," + std::to_string(from))
            << sizes[i];
        EXPECT_EQ(Lua("return " + at + ":ReadRemaining()"),
                  std::string(bytes[i].begin() + static_cast<std::ptrdiff_t>(from), bytes[i].end()))
            << sizes[i];
        // ReadRemaining has just moved the reader to its end, so one more byte must raise an
        // error, for the empty message too. tostring uses only the first value pcall returns, the
        // false.
        EXPECT_EQ(Lua("return tostring(pcall(" + at + ".ReadByte, " + at + "))"), "false") << sizes[i];
    }
}

TEST_F(LuaHost, AMissingEventDispatcherIsLoggedAndTheStartUpGoesOn) {
    // Once the dispatcher is destroyed (the application is quitting) no new one is made.
    engine::Destroy(EventDispatcher::Instance()->Owner());
    // The frame lets the destruction take effect, so that the host starts with no dispatcher at
    // all.
    Eng().Frame();
    ASSERT_EQ(EventDispatcher::Instance(), nullptr);
    LuaMgr& mgr = StartHost();
    EXPECT_TRUE(mgr.Started());
    EXPECT_EQ(Lua("return tostring(mainAt ~= nil)"), "true");
    for (const char* name : {"DownLoadText", "GameIntoLogin"})
        EXPECT_EQ(
            log_.Count(LogType::Error, std::string("there is no EventDispatcher, \"") + name + "\" was not dispatched"),
            1)
            << name;
}

TEST_F(LuaHost, TheSavedFormsPassTheirArguments) {
    LuaMgr& mgr = StartHost();
    mgr.CallLuaFuncSaved("Login.SdkInterface", "OnPay", std::string("ok"), 3);
    mgr.CallLuaFuncSavedArgs("Login.SdkInterface", "OnPay", {"a", "b"});
    EXPECT_EQ(Calls(), "OnPay ok+3|OnPay a+b");
    // The two saved forms share one entry, because both use the same table and function name as
    // the key.
    EXPECT_EQ(mgr.FuncDic.size(), 1u);
}

// Key input as GameMgr sees it: escape once per press (it is also a key press), every key
// pressed in a frame, nothing while held.
struct KeyStep {
    // Press and Release use only `key`, Frames uses only `frames`, and the capture kinds use
    // neither. The defaults let a step leave out what it does not need.
    enum Kind { Press, Release, Frames, Capture, Uncapture } kind;
    KeyCode key = KeyCode::None;
    int frames = 0;
};
// The name becomes part of the test's name, so it must be letters and digits only. `calls` is the
// whole expected log, so an extra call fails the case as much as a missing one.
struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
    const char* calls;
};

class LuaHostKeys : public LuaHost, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LuaHostKeys, ReachGameMgr) {
    StartHost();
    // Each step matches exactly one of these branches. Pressing or releasing only changes the
    // input state; the host reacts to it when a Frames step runs.
    for (const KeyStep& step : GetParam().steps) {
        if (step.kind == KeyStep::Press) Input::PressKey(step.key);
        if (step.kind == KeyStep::Release) Input::ReleaseKey(step.key);
        if (step.kind == KeyStep::Frames) Eng().RunFrames(step.frames);
        // The fixture stands in for the text field as owner of the keyboard, and the release must
        // name the same owner.
        if (step.kind == KeyStep::Capture) Input::CaptureKeyboard(this);
        if (step.kind == KeyStep::Uncapture) Input::ReleaseKeyboard(this);
    }
    EXPECT_EQ(Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LuaHostKeys,
    ::testing::Values(KeyCase{"EscapeCallsExitClickOncePerPress",
                              {{KeyStep::Press, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 4},  // held
                               {KeyStep::Release, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Press, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 1}},
                              "ExitClick|OnKeyDown Escape|ExitClick|OnKeyDown Escape"},
                      KeyCase{"EachKeyPressOfAFrameReachesOnKeyDown",
                              {{KeyStep::Press, KeyCode::A},
                               {KeyStep::Press, KeyCode::F5},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Release, KeyCode::A},
                               {KeyStep::Release, KeyCode::F5},
                               {KeyStep::Frames, KeyCode::None, 2}},
                              "OnKeyDown A|OnKeyDown F5"},
                      // A text field has the keyboard: neither its keys nor Escape reach the game; once it
                      // lets go, the next keys do.
                      KeyCase{"KeysTypedIntoAFieldStayAwayFromGameMgr",
                              {{KeyStep::Capture},
                               {KeyStep::Press, KeyCode::A},
                               {KeyStep::Press, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Release, KeyCode::A},
                               {KeyStep::Release, KeyCode::Escape},
                               {KeyStep::Uncapture},
                               {KeyStep::Press, KeyCode::B},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Release, KeyCode::B},
                               {KeyStep::Press, KeyCode::C},
                               {KeyStep::Frames, KeyCode::None, 1}},
                              "OnKeyDown B|OnKeyDown C"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(LuaHost, FocusPauseAndQuitReachGameMgr) {
    LuaMgr& mgr = StartHost();
    std::vector<std::string> printed;
    // The quit handler prints instead of writing to `calls`, because the Lua state cannot be asked
    // for the list after shutdown. The sink keeps the line on the C++ side.
    mgr.lua->SetPrintSink([&](const std::string& line) { printed.push_back(line); });
    Eng().SetFocus(false);
    Eng().SetPaused(true);
    EXPECT_EQ(Calls(), "Focus false|Pause true");
    ShutdownEngine();
    EXPECT_EQ(printed, std::vector<std::string>{"quit"});
}

TEST_F(LuaHost, SceneLoadsCallOnLevelWasLoadedAndItsErrorsAreLogged) {
    // The last argument is the scene's index, which is what OnLevelWasLoaded receives. Start is 0
    // and GameScene is 1, so loading GameScene and then Start gives "1,0".
    Eng().RegisterScene(
        "Start", [](engine::Scene&) {}, 0);
    Eng().RegisterScene(
        "GameScene", [](engine::Scene&) {}, 1);
    StartHost();
    // The handler records the index before it raises the error, so the list shows that the failing
    // call did arrive. Only index 0 fails, which leaves a single error in the log.
    Lua("levels = {}; function OnLevelWasLoaded(i) levels[#levels + 1] = i; if i == 0 then error('bad level') end end");
    Eng().LoadSceneAsync("GameScene");
    Eng().Frame();
    Eng().LoadSceneAsync("Start");
    Eng().Frame();
    Eng().Frame();
    EXPECT_EQ(Lua("return table.concat(levels, ',')"), "1,0");
    EXPECT_EQ(log_.Count(LogType::Error, "bad level"), 1);
}

TEST_F(LuaHost, AScriptErrorInAnEngineCallbackIsLoggedAndTheGameGoesOn) {
    StartHost();
    Lua("GameMgr.ExitClick = function() error('exit broke') end");
    Input::PressKey(KeyCode::Escape);
    Eng().Frame();
    // The error and its traceback must be in the log exactly once. Here the log type is Exception,
    // while an error from OnLevelWasLoaded is logged as Error.
    EXPECT_EQ(log_.Count(LogType::Exception, "exit broke"), 1);
    EXPECT_EQ(log_.Count(LogType::Exception, "stack traceback"), 1);
    Input::ReleaseKey(KeyCode::Escape);
    Input::PressKey(KeyCode::A);
    Eng().Frame();
    // ExitClick failed, yet OnKeyDown for the same Escape press still ran, and so did the key of
    // the next frame. ExitClick itself is not in the list because its replacement does not log.
    EXPECT_EQ(Calls(), "OnKeyDown Escape|OnKeyDown A");
}

TEST_F(LuaHost, ScriptsWaitOnFramesAndListenToTheFrameLoop) {
    // This replaces the fixture's main script and does not load GameMgr, so `calls` does not exist
    // here and the test reads its own globals.
    Script("Lua/FrameWork/Game.lua", R"(
        ticks = 0
        function Main()
            FrameLoop.OnUpdate:Add(function(dt) ticks = ticks + 1 end)
            coroutine.start(function() coroutine.wait(0.1) waited = Time.frameCount end)
        end
    )");
    StartHost();
    Eng().RunFrames(10);
    EXPECT_EQ(Lua("return ticks"), "11");  // Main ran before frame 2's Update: that frame counts
    EXPECT_EQ(Lua("return waited"), "8");  // Main ran in frame 2; 0.1 s is 6 frames more
}

TEST_F(LuaHost, AFailingFrameLoopListenerIsLoggedWithItsPlaceAndTheOthersStillRun) {
    Script("Lua/FrameWork/Game.lua", R"(
        before, after = 0, 0
        function Main()
            FrameLoop.OnUpdate:Add(function() before = before + 1 end)
            FrameLoop.OnUpdate:Add(function() local t = nil; return t.x end)
            FrameLoop.OnUpdate:Add(function() after = after + 1 end)
        end
    )");
    StartHost();
    Eng().RunFrames(5);
    // StartHost returns after the frame in which Main ran, and that frame's Update already called
    // the listeners. With the five frames here that makes six calls for the listeners on both
    // sides of the failing one.
    EXPECT_EQ(Lua("return before .. ' ' .. after"), "6 6");
    EXPECT_EQ(log_.Count(LogType::Error, "Lua/FrameWork/Game.lua:5: attempt to index local 't'"), 6);
}

TEST_F(LuaHost, TheMainScriptCanBeChosen) {
    Script("Lua/UI/Other.lua", "function Main() chosen = 'other' end");
    // The override is a module name without folder or extension, and it must be set before the
    // host starts, because the main script is read during the first frames.
    LuaMgr::SetMainScriptOverride("Other");
    StartHost();
    EXPECT_EQ(Lua("return chosen"), "other");
}

// A start-up that cannot run Main ends in the log, and is reported once, in one line, for the
// client to end with; the host never reports it started.
struct MainCase {
    const char* name;
    const char* mainOverride;  // "" keeps the default main script
    const char* gameScript;    // null keeps the fixture's
    const char* logged;
    const char* reported;  // found in the one line StartFailed carries
};

class LuaHostMainFails : public LuaHost, public ::testing::WithParamInterface<MainCase> {};

TEST_P(LuaHostMainFails, EndsTheStartUpInTheLog) {
    const MainCase& c = GetParam();
    std::vector<std::string> failed;
    // The listener must be registered before the host starts, as the report is sent during
    // start-up.
    LuaMgr::StartFailed.Add([&failed](const std::string& why) { failed.push_back(why); });
    LuaMgr::SetMainScriptOverride(c.mainOverride);
    if (c.gameScript) Script("Lua/FrameWork/Game.lua", c.gameScript);
    // Main does not return in these cases, so waiting for Started would only use up the limit. The
    // host reads its scripts in the second frame, and the third shows that the failure is not
    // reported again.
    StartHost(false);
    Eng().RunFrames(3);
    EXPECT_FALSE(LuaMgr::Instance()->Started());
    EXPECT_EQ(log_.Count(LogType::Exception, c.logged), 1);
    // This has to be an ASSERT, because the checks below read failed[0] and an empty list has no
    // such element.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find(c.reported), std::string::npos) << failed[0];
    EXPECT_EQ(failed[0].find('\n'), std::string::npos) << "one line: " << failed[0];
}

INSTANTIATE_TEST_SUITE_P(
    Main, LuaHostMainFails,
    ::testing::Values(MainCase{"AMissingMainScript", "Nowhere", nullptr, "cannot find the script 'Nowhere'",
                               "cannot find the script 'Nowhere'"},
                      MainCase{"AMainScriptWithoutMain", "", "x = 1", "defines no global function Main",
                               "the main script 'Game' defines no global function Main"},
                      MainCase{"ARaisingMain", "", "function Main()\n error('no game today')\n end", "no game today",
                               "Game.lua:2: no game today"}),
    [](const ::testing::TestParamInfo<MainCase>& info) { return std::string(info.param.name); });

}  // namespace
