#pragma once
// Ed25519 signatures over OpenSSL's EVP interface: a key pair for whoever publishes content, a
// detached signature of some bytes, and its check with the public key alone. No key is built
// in: the private key stays with the release process, the public one is a deployment setting.

#include <string>
#include <string_view>

namespace engine {

struct SigningKeyPair {
    std::string privatePem;    // PKCS#8 "PRIVATE KEY"
    std::string publicPem;     // "PUBLIC KEY"
    std::string publicBase64;  // the 32 raw key bytes in base64, one line for a settings file
};

bool GenerateSigningKeyPair(SigningKeyPair& pair, std::string* why = nullptr);

// The 64-byte signature of `data` with a private key in PEM.
bool Sign(const std::string& privatePem, std::string_view data, std::string& signature, std::string* why = nullptr);

// A public key as a setting gives it: PEM ("-----BEGIN PUBLIC KEY-----"), or base64 of the 32
// raw key bytes, or base64 of the DER public key. False with the reason for anything else
// (another key type included).
class PublicKey {
public:
    PublicKey() = default;
    ~PublicKey();
    PublicKey(PublicKey&& other) noexcept;
    PublicKey& operator=(PublicKey&& other) noexcept;
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    static bool Parse(std::string_view text, PublicKey& key, std::string* why = nullptr);
    bool Valid() const { return key_ != nullptr; }
    // True only for a signature of exactly these bytes by the matching private key.
    bool Verify(std::string_view data, std::string_view signature) const;

private:
    void* key_ = nullptr;  // EVP_PKEY
};

std::string Base64Encode(std::string_view bytes);
// False for text that is not base64 (white space around it is allowed).
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace engine
