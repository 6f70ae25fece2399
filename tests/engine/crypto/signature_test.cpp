/*
 * Makes throwaway key pairs and checks signing, the reading of public keys and the Base64 coding
 * of binary strings. One pair signs, and its public key must accept the exact bytes and reject a
 * changed message, a changed or shortened signature and the other pair's key. Keys are then parsed
 * from several text forms, where success, validity and the error text have to agree.
 */
#include "engine/crypto/signature.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Signature, OnlyTheSignedBytesWithTheMatchingKeyVerify) {
    engine::SigningKeyPair pair, other;
    std::string why;
    ASSERT_TRUE(engine::GenerateSigningKeyPair(pair, &why)) << why;
    ASSERT_TRUE(engine::GenerateSigningKeyPair(other, &why)) << why;
    EXPECT_NE(pair.privatePem.find("BEGIN PRIVATE KEY"), std::string::npos);
    EXPECT_NE(pair.publicPem.find("BEGIN PUBLIC KEY"), std::string::npos);

    // The length of 24 counts 19 characters of JSON, a zero byte and "tail", so the signature has
    // to cover bytes past the zero.
    const std::string data = std::string("{\"version\":\"1.0.1\"}\0tail", 24);
    std::string signature;
    ASSERT_TRUE(engine::Sign(pair.privatePem, data, signature, &why)) << why;
    EXPECT_EQ(signature.size(), 64u);

    engine::PublicKey key, otherKey;
    ASSERT_TRUE(engine::PublicKey::Parse(pair.publicBase64, key, &why)) << why;
    ASSERT_TRUE(engine::PublicKey::Parse(other.publicPem, otherKey, &why)) << why;
    EXPECT_TRUE(key.Verify(data, signature));
    std::string flipped = data;
    // A single changed bit is enough to make the message a different one.
    flipped[3] ^= 1;
    std::string badSignature = signature;
    badSignature[10] ^= 0x40;
    EXPECT_FALSE(key.Verify(flipped, signature));
    EXPECT_FALSE(key.Verify(data + " ", signature));
    EXPECT_FALSE(key.Verify(data, badSignature));
    EXPECT_FALSE(key.Verify(data, signature.substr(0, 63)));
    EXPECT_FALSE(key.Verify(data, ""));
    EXPECT_FALSE(otherKey.Verify(data, signature));
    EXPECT_FALSE(engine::Sign(pair.publicPem, data, signature, &why));  // a public key cannot sign
}

TEST(Signature, APublicKeyIsReadFromPemOrBase64AndAnythingElseIsRefused) {
    engine::SigningKeyPair pair;
    ASSERT_TRUE(engine::GenerateSigningKeyPair(pair));
    std::string der;
    {
        // The PEM body is the base64 of the DER key.
        std::string body;
        // Starts after the header line and joins the lines that do not begin with dashes. It
        // relies on a newline at the end of each line, the last included, to move on.
        for (std::size_t at = pair.publicPem.find('\n') + 1; at < pair.publicPem.size();) {
            const std::size_t end = pair.publicPem.find('\n', at);
            const std::string line = pair.publicPem.substr(at, end - at);
            if (line.rfind("-----", 0) != 0) body += line;
            at = end + 1;
        }
        // Holds the Base64 text of the key, not the decoded bytes.
        der = body;
    }
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {pair.publicPem, true},
        {"  " + pair.publicBase64 + "\n", true},
        {der, true},
        {"", false},
        {"not a key", false},
        {"AAAA", false},                   // base64, but no key
        {pair.publicBase64 + "A", false},  // not base64 any more
        {pair.privatePem, false},          // a private key is no setting
        {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", false},
    };
    for (const auto& c : cases) {
        engine::PublicKey key;
        std::string why;
        EXPECT_EQ(engine::PublicKey::Parse(c.text, key, &why), c.ok) << c.text;
        EXPECT_EQ(key.Valid(), c.ok) << c.text;
        // The reason is filled exactly when parsing fails; a success leaves it empty.
        EXPECT_EQ(why.empty(), c.ok) << c.text;
    }
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
    // Lengths 0 to 3 cover each padding: "f" gives "Zg==", "fo" gives "Zm8=" and "foo" gives
    // "Zm9v". The last string adds a zero byte and a byte above 127.
    for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                     std::string("\0\xff\x10 binary", 10)}) {
        std::string back;
        ASSERT_TRUE(engine::Base64Decode(engine::Base64Encode(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    // In order: an incomplete group of four, a stray character, padding inside a group, a group of
    // padding alone, and data after padding.
    for (const char* bad : {"Zm9", "Zm9v!", "Z=9v", "Zm9v====", "Zg=a"})
        EXPECT_FALSE(engine::Base64Decode(bad, out)) << bad;
}

}  // namespace
