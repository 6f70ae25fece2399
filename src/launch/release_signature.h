#pragma once
// The signature of a release, served beside its resource list as res_list_all.txt.sig:
//
//   {"release":12,"signature":"<base64 of the 64-byte Ed25519 signature>"}
//
// What is signed is "torvane release <number>\n" followed by the list's bytes as served, so
// neither the list nor the release number can be changed without the private key. The number
// only grows from release to release: a client refuses a correctly signed list older than the
// newest it installed (a replayed or rolled-back release).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class PublicKey;
}

struct ReleaseSignature {
    std::int64_t release = 0;
    std::string signature;  // the raw signature bytes
};

inline const std::string kReleaseSignatureSuffix = ".sig";
// The package configuration setting that turns signed updates on (PEM or base64).
inline const std::string kUpdatePublicKeySetting = "updatePublicKey";
// Preference-store key: the release number of the newest signed list installed (as text).
inline const std::string kInstalledReleaseKey = "UPDATE_RELEASE_NUMBER";

std::string SignedReleaseMessage(std::int64_t release, std::string_view listBytes);
std::string WriteReleaseSignature(const ReleaseSignature& signature);
std::optional<ReleaseSignature> ReadReleaseSignature(std::string_view text, std::string* why = nullptr);

// Checks `signatureText` (the .sig file) against the list's bytes; the release number it vouches
// for in `release`. False with the reason.
bool VerifyRelease(const engine::PublicKey& key, std::string_view listBytes, std::string_view signatureText,
                   std::int64_t& release, std::string* why = nullptr);
