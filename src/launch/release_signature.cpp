/*
 * Builds, writes and checks the signature that ties a release number to the bytes of a resource
 * list. VerifyRelease parses the signature text, rebuilds the signed message from the number found
 * there and the list as given, and asks the key to verify it. Comparing that number with the
 * newest installed release is left to the caller.
 */
#include "launch/release_signature.h"

#include "engine/crypto/signature.h"

#include <nlohmann/json.hpp>

std::string SignedReleaseMessage(std::int64_t release, std::string_view listBytes) {
    std::string message = "torvane release " + std::to_string(release) + "\n";
    message.append(listBytes);
    return message;
}

std::string WriteReleaseSignature(const ReleaseSignature& signature) {
    nlohmann::ordered_json j{{"release", signature.release}, {"signature", engine::Base64Encode(signature.signature)}};
    return j.dump();
}

std::optional<ReleaseSignature> ReadReleaseSignature(std::string_view text, std::string* why) {
    const auto fail = [why](const char* reason) -> std::optional<ReleaseSignature> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // With exceptions off, malformed text yields a discarded value, which fails the object test
    // like any other non-object.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return fail("the signature file is not a JSON object");
    const auto release = j.find("release");
    const auto signature = j.find("signature");
    // A fraction such as 12.5 or a negative number is refused here.
    if (release == j.end() || !release->is_number_integer() || release->get<std::int64_t>() < 0)
        return fail("the signature file has no release number");
    if (signature == j.end() || !signature->is_string()) return fail("the signature file has no signature");
    ReleaseSignature out;
    out.release = release->get<std::int64_t>();
    if (!engine::Base64Decode(signature->get<std::string>(), out.signature)) return fail("the signature is not base64");
    return out;
}

bool VerifyRelease(const engine::PublicKey& key, std::string_view listBytes, std::string_view signatureText,
                   std::int64_t& release, std::string* why) {
    const std::optional<ReleaseSignature> signature = ReadReleaseSignature(signatureText, why);
    if (!signature) return false;
    if (!key.Verify(SignedReleaseMessage(signature->release, listBytes), signature->signature)) {
        if (why) *why = "the signature does not match the list and the update key";
        return false;
    }
    // Written only after the check has passed; on failure the caller's value stays untouched.
    release = signature->release;
    return true;
}
