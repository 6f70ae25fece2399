// The request frames on the wire and the scrambling behind them.
#include <gtest/gtest.h>

#include <set>

#include "engine/paths/builtin_resources.h"
#include "net/net_mgr.h"
#include "net_test_support.h"
#include "resload/res_config.h"

using nettest::Bytes;
using nettest::RawPeer;

namespace {

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The salt is big-endian in bytes 9 and 10, so 0x27 0x10 gives 39 * 256 + 16 = 10000. The frame
// must hold at least 11 bytes, so tests check its size first.
int SaltOf(const Bytes& frame) { return (frame[9] << 8) | frame[10]; }
Bytes BodyOf(const Bytes& frame) { return Bytes(frame.begin() + 11, frame.end()); }
// Rebuilds the key for one frame: the 11 characters of the out key followed by the salt in
// decimal. A salt from 10000 to 65534 always has five digits, which makes exactly the 16 bytes an
// AES-128 key needs.
Bytes Unscramble(const Bytes& frame) {
    return NetMgr::Decrypt(BodyOf(frame), std::string(nettest::kOutKey) + std::to_string(SaltOf(frame)));
}

class NetMgrFrameTest : public nettest::NetTest {
protected:
    // Init can come before Accept on the same thread because the kernel completes the handshake
    // into the listener's queue. The checks are EXPECT, since ASSERT cannot be used in a function
    // that returns a value.
    NetMgr* Connect() {
        NetMgr* mgr = NetMgr::Instance();
        EXPECT_TRUE(mgr->Init("127.0.0.1", peer_.Port()));
        EXPECT_TRUE(peer_.Accept());
        return mgr;
    }
    RawPeer peer_;
};

// Expected numbers for one body size. The length field is 8 plus the padded body, and the frame is
// 3 bytes longer, because the flag and the two salt bytes are not counted. The low four bits of
// the flag give the padding: 5 bytes pad to 16 with 11 zeros, hence 0xEB, length 24 and frame size
// 27.
struct Layout {
    const char* name;
    int bodySize;  // -1: no body at all
    std::size_t frameSize;
    std::uint8_t flag;
    std::int32_t lengthField;
};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

class NetMgrLayout : public NetMgrFrameTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(NetMgrLayout, FrameHasTheFlagLengthIdSaltAndScrambledPaddedBody) {
    NetMgr* mgr = Connect();
    const Layout& l = GetParam();
    // The -1 that stands for no body is clamped to 0, as casting it to size_t would ask for a huge
    // vector.
    Bytes body(static_cast<std::size_t>(std::max(l.bodySize, 0)));
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(l.bodySize < 0 ? mgr->SendMsg(0x01020304) : mgr->SendMsg(0x01020304, body));

    const Bytes frame = peer_.ReadRequest();
    ASSERT_EQ(frame.size(), l.frameSize);
    EXPECT_EQ(frame[0], l.flag);
    EXPECT_EQ(nettest::Big32(&frame[1]), l.lengthField);
    EXPECT_EQ(Bytes(frame.begin() + 5, frame.begin() + 9), (Bytes{1, 2, 3, 4}));
    EXPECT_GE(SaltOf(frame), 10000);
    EXPECT_LE(SaltOf(frame), 65534);
    if (l.bodySize > 0) {
        Bytes padded = body;
        padded.resize(frame.size() - 11, 0);
        EXPECT_EQ(Unscramble(frame), padded) << "the body unscrambles with the out key and the salt in the clear";
        // Both sides have the same length, so this fails if the body went out unscrambled.
        EXPECT_NE(BodyOf(frame), padded);
    }
}

// The sizes sit around the block boundary: 16 needs no padding and keeps 0xE0, while 17 spills
// into a second block with 15 zeros, hence 0xEF. A missing body and an empty one must give the
// same 11-byte frame.
INSTANTIATE_TEST_SUITE_P(Bodies, NetMgrLayout,
                         ::testing::Values(Layout{"NoBody", -1, 11, 0xE0, 8}, Layout{"EmptyBody", 0, 11, 0xE0, 8},
                                           Layout{"Five", 5, 27, 0xEB, 24}, Layout{"Sixteen", 16, 27, 0xE0, 24},
                                           Layout{"Seventeen", 17, 43, 0xEF, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetMgrFrameTest, HeartbeatsAreElevenBytesAndStartAtOnce) {
    NetMgr* mgr = Connect();
    mgr->StartHeart();
    const Bytes first = peer_.ReadRequest();
    ASSERT_EQ(first.size(), 11u);
    // The comparison stops after the id because the last two bytes are the salt, which differs
    // from frame to frame.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 9), (Bytes{0xE0, 0, 0, 0, 8, 0x00, 0x98, 0xBD, 0x93}));
    mgr->StartHeart();  // a restart sends its first heartbeat at once too
    const Bytes second = peer_.ReadRequest();
    ASSERT_EQ(second.size(), 11u);
    EXPECT_EQ(nettest::Big32(&second[5]), NetMgr::HeartbeatId);
}

TEST_F(NetMgrFrameTest, TheSameBodyIsScrambledAfreshWithEachSalt) {
    NetMgr* mgr = Connect();
    // Exactly one block long, so the unscrambled result can be compared with the body without
    // adding zeros.
    const Bytes body = Of("the same sixteen");
    std::vector<Bytes> frames;
    for (int i = 0; i < 6; ++i) {
        mgr->SendMsg(7, body);
        frames.push_back(peer_.ReadRequest());
        ASSERT_EQ(frames.back().size(), 27u);
        EXPECT_EQ(Unscramble(frames.back()), body);
    }
    std::set<int> salts;
    for (const Bytes& f : frames) salts.insert(SaltOf(f));
    // Two draws may happen to agree, so the test asks for two different salts among six frames,
    // not six.
    EXPECT_GE(salts.size(), 2u) << "salts are drawn, not fixed";
    // Checks both directions for each pair: equal salts mean equal keys and so equal bytes, and
    // different salts must give different bytes.
    for (const Bytes& a : frames)
        for (const Bytes& b : frames) EXPECT_EQ(SaltOf(a) == SaltOf(b), BodyOf(a) == BodyOf(b));
}

TEST_F(NetMgrFrameTest, ABodyIsRefusedWhenTheOutKeySettingIsMissingButHeartbeatsStillGo) {
    // Replaces the configuration the fixture registered with one that lacks the out key. This has
    // to happen before Connect, whose Init is expected to log the missing setting.
    engine::BuiltinResources::Register("Config/packageConfig", "{\"netMixKey\": \"TorvaneMixKey16!\"}");
    ResConfig::Reset();
    NetMgr* mgr = Connect();
    EXPECT_GE(log_.Count(engine::LogType::Error, "netOutKey"), 1);
    EXPECT_FALSE(mgr->SendMsg(5, Of("secret")));
    EXPECT_TRUE(mgr->SendMsg(NetMgr::HeartbeatId));
    // TCP keeps the order, so anything sent for the refused body would be read here first. A
    // scrambled "secret" would have made a 27-byte frame.
    EXPECT_EQ(peer_.ReadRequest().size(), 11u) << "the refused body sent nothing ahead of the heartbeat";
}

// --- scrambling -----------------------------------------------------------------------------

Bytes Hex(const std::string& hex) {
    Bytes out;
    // Takes two digits per byte; the bound i + 1 keeps substr on whole pairs, so a single digit
    // left at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct KnownAnswer {
    const char* name;
    std::size_t keyLength;
    const char* cipherHex;
};
void PrintTo(const KnownAnswer& c, std::ostream* os) { *os << c.name; }

class NetMgrCipher : public ::testing::TestWithParam<KnownAnswer> {};

// The published AES example vectors: key 00 01 02 ..., plaintext 00 11 22 ... ff.
TEST_P(NetMgrCipher, MatchesThePublishedVectorAndDecryptsBack) {
    std::string key;
    // The key begins with a zero byte, so it is built by push_back; a C string would end there.
    for (std::size_t i = 0; i < GetParam().keyLength; ++i) key.push_back(static_cast<char>(i));
    const Bytes plain = Hex("00112233445566778899aabbccddeeff");
    const Bytes cipher = NetMgr::Encrypt(plain, key);
    // Comparing whole vectors also fixes the length: one full block in, one block out.
    EXPECT_EQ(cipher, Hex(GetParam().cipherHex));
    EXPECT_EQ(NetMgr::Decrypt(cipher, key), plain);
}

INSTANTIATE_TEST_SUITE_P(Keys, NetMgrCipher,
                         ::testing::Values(KnownAnswer{"Aes128", 16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                           KnownAnswer{"Aes192", 24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                           KnownAnswer{"Aes256", 32, "8ea2b7ca516745bfeafc49904b496089"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetMgrScramble, PaddingIsZeroBytesThatDecryptKeeps) {
    const std::string key = "0123456789abcdef";
    const Bytes five = Of("abcde");
    Bytes padded = five;
    padded.resize(16, 0);
    EXPECT_EQ(NetMgr::Encrypt(five, key), NetMgr::Encrypt(padded, key));
    // Decrypt cannot tell padding from data, so five bytes come back as sixteen. A caller that
    // needs the original length must get it some other way.
    EXPECT_EQ(NetMgr::Decrypt(NetMgr::Encrypt(five, key), key), padded);
    EXPECT_EQ(NetMgr::Encrypt(Of(std::string(32, 'x')), key).size(), 32u) << "whole blocks get no extra block";
    EXPECT_TRUE(NetMgr::Encrypt({}, key).empty());
}

TEST(NetMgrScramble, BadKeysAndPartialBlocksAreLoggedErrorsWithEmptyResults) {
    nettest::SafeLog log;
    EXPECT_TRUE(NetMgr::Encrypt(Of("data"), "short key").empty());
    // The cipher text is a whole block, so the 17-byte key is the only thing that can be refused;
    // the next call pairs a good key with 15 bytes to reach the block check.
    EXPECT_TRUE(NetMgr::Decrypt(Bytes(16, 1), std::string(17, 'k')).empty());
    EXPECT_TRUE(NetMgr::Decrypt(Bytes(15, 1), "0123456789abcdef").empty());
    EXPECT_EQ(log.Count(engine::LogType::Error, "must be 16, 24 or 32 bytes"), 2);
    EXPECT_EQ(log.Count(engine::LogType::Error, "whole 16-byte blocks"), 1);
}

class NetMgrMix : public ::testing::TestWithParam<std::string> {
protected:
    // Registers both keys again before each case, because other tests replace the shared
    // configuration with one that lacks a key.
    void SetUp() override { nettest::RegisterConfig(); }
};

TEST_P(NetMgrMix, MixBytes2StringUndoesString2MixBytes) {
    const Bytes mixed = NetMgr::String2MixBytes(GetParam());
    EXPECT_EQ(mixed, NetMgr::Encrypt(Of(GetParam()), nettest::kMixKey)) << "scrambled with the configured mix key";
    // Unlike Decrypt, this direction must drop the zero padding: "a" is scrambled as 16 bytes and
    // has to return as one character.
    EXPECT_EQ(NetMgr::MixBytes2String(mixed), GetParam());
}

// Lengths of 0, 1, 15, 16 and 17 bytes cover both sides of a block edge, the UTF-8 text has bytes
// above 0x7F, and 1000 bytes pad to 1008, or 63 blocks.
INSTANTIATE_TEST_SUITE_P(Texts, NetMgrMix,
                         ::testing::Values("", "a", "fifteen chars!!", "sixteen chars!!!", "seventeen chars!!",
                                           "\xE5\x85\x94\xE5\xAD\x90 runs", std::string(1000, 'r')));

TEST(NetMgrMixKey, WithoutAMixKeyNothingIsScrambledAndTheSettingIsNamed) {
    nettest::SafeLog log;
    engine::BuiltinResources::Register("Config/packageConfig", "{\"netOutKey\": \"TorvaneOut1\"}");
    ResConfig::Reset();
    EXPECT_TRUE(NetMgr::String2MixBytes("text").empty());
    EXPECT_EQ(NetMgr::MixBytes2String(Bytes(16, 3)), "");
    // One error for each of the two calls above.
    EXPECT_EQ(log.Count(engine::LogType::Error, "netMixKey"), 2);
}

}  // namespace
