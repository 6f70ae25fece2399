// What signed releases cost the client: checking a 2,000-file release (the list's Ed25519
// signature, then every file's MD5 against the list) against the same MD5 work alone. The files
// are 16 KiB each, in memory, so only the checking is measured.
#include "support/ratio_reporter.h"

#include "engine/crypto/md5.h"
#include "engine/crypto/signature.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_list_template.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 2000;
constexpr std::size_t kSize = 16 * 1024;

struct Release {
    std::vector<std::string> files;
    std::string listText;
    std::string signatureText;
    engine::PublicKey key;
};

const Release& TheRelease() {
    static const Release release = [] {
        Release r;
        ResListTemplate list;
        list.version = "1.0.1";
        list.res_list.emplace();
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < kFiles; ++i) {
            std::string bytes(kSize, '\0');
            for (std::size_t at = 0; at + 8 <= kSize; at += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                std::memcpy(&bytes[at], &x, 8);
            }
            const std::string path = "ab/file" + std::to_string(i) + ".ab";
            list.res_list->push_back(
                {path, path.substr(3), engine::Md5Hex(bytes), static_cast<std::int64_t>(kSize), ""});
            r.files.push_back(std::move(bytes));
        }
        r.listText = WriteRecord(list);
        engine::SigningKeyPair pair;
        ReleaseSignature signature;
        signature.release = 1;
        if (!engine::GenerateSigningKeyPair(pair) ||
            !engine::Sign(pair.privatePem, SignedReleaseMessage(1, r.listText), signature.signature) ||
            !engine::PublicKey::Parse(pair.publicPem, r.key))
            throw std::runtime_error("cannot sign the benchmark release");
        r.signatureText = WriteReleaseSignature(signature);
        return r;
    }();
    return release;
}

// Every file against its MD5 in the list, as the download unit does before a file goes in place.
bool FilesMatch(const Release& r) {
    const auto list = ReadRecord<ResListTemplate>(r.listText);
    if (!list) return false;
    bool all = true;
    for (std::size_t i = 0; i < r.files.size(); ++i) all &= engine::Md5Hex(r.files[i]) == list->Items()[i].md5;
    return all;
}

void Md5Alone(benchmark::State& s) {
    const Release& r = TheRelease();
    for (auto _ : s) {
        if (!FilesMatch(r)) s.SkipWithError("an MD5 did not match");
    }
}

void SignatureAndMd5(benchmark::State& s) {
    const Release& r = TheRelease();
    for (auto _ : s) {
        std::int64_t release = 0;
        if (!VerifyRelease(r.key, r.listText, r.signatureText, release) || !FilesMatch(r))
            s.SkipWithError("the release did not verify");
    }
}

BENCHMARK(Md5Alone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SignatureAndMd5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(
        argc, argv, {{"signature + MD5 of a 2000-file release / MD5 alone", "SignatureAndMd5", {"Md5Alone"}, 1.10}});
}
