// torvane-pack keygen OUT
//
// Makes the key pair a team signs its releases with: OUT holds the private key (PEM, readable
// by its owner only; it stays with the release process and never ships), OUT.pub the public key
// (PEM). The public key also goes to standard output as one base64 line, the form the package
// configuration's "updatePublicKey" takes.
#include "command.h"

#include "engine/crypto/signature.h"
#include "launch/release_signature.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

int KeygenFailed(const std::string& message) {
    std::cerr << "torvane-pack keygen: " << message << "\n";
    return 1;
}

// Created for its owner alone, and never over an existing file: a key lost to an overwrite
// would lock every installed client out of the next release.
bool WriteNew(const fs::path& file, const std::string& text, unsigned mode, std::string& error) {
    std::error_code ec;
    if (fs::exists(file, ec)) {
        error = file.string() + " exists already; it is left as it is";
        return false;
    }
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    const mode_t old = umask(0077);
    std::FILE* out = std::fopen(file.c_str(), "wx");
    umask(old);
    if (!out) {
        error = "cannot create " + file.string();
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || chmod(file.c_str(), mode) != 0) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

int RunKeygen(const std::string& out) {
    engine::SigningKeyPair pair;
    std::string error;
    if (!engine::GenerateSigningKeyPair(pair, &error)) return KeygenFailed(error);
    const fs::path privateFile = out;
    const fs::path publicFile = out + ".pub";
    if (fs::exists(publicFile)) return KeygenFailed(publicFile.string() + " exists already; it is left as it is");
    if (!WriteNew(privateFile, pair.privatePem, 0600, error)) return KeygenFailed(error);
    if (!WriteNew(publicFile, pair.publicPem, 0644, error)) return KeygenFailed(error);
    std::cout << "private key: " << privateFile.string() << " (keep it with the release process)\n"
              << "public key: " << publicFile.string() << "\n"
              << kUpdatePublicKeySetting << ": " << pair.publicBase64 << "\n";
    return 0;
}

const PackCommand kKeygen{"keygen", "Make an Ed25519 key pair for signing releases (OUT private, OUT.pub public)",
                          [](CommandOptions& cmd) -> std::function<int()> {
                              auto out = std::make_shared<std::string>();
                              cmd.Text("OUT", *out, "The private key file; the public key goes to OUT.pub",
                                       Need::Required);
                              return [out] { return RunKeygen(*out); };
                          }};

}  // namespace
