/*
 * Wraps OpenSSL's streaming digest: the constructor starts a hash, Update feeds it piece by piece,
 * and HexDigest ends it and returns the hex text. Md5Hex and FileMd5Hex run that sequence over a
 * string and over a file in 64 KiB pieces, so a large file is never held in memory whole. After
 * HexDigest, Reset is needed before the object is used again.
 */
#include "engine/crypto/md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

struct Md5::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : context_(std::make_unique<Context>()) { Reset(); }

void Md5::Reset() {
    // MD5 is always in the default provider; a context that fails here leaves an empty digest.
    if (context_->ctx) EVP_DigestInit_ex(context_->ctx, EVP_md5(), nullptr);
}

Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t size) {
    if (context_->ctx && size > 0) EVP_DigestUpdate(context_->ctx, data, size);
}

std::string Md5::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty string stands for failure; a real MD5 digest gives 32 digits.
    if (!context_->ctx || EVP_DigestFinal_ex(context_->ctx, digest, &length) != 1) return "";
    return ToHex(digest, length);
}

std::string Md5Hex(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.HexDigest();
}

bool FileMd5Hex(const std::string& path, std::string& hex, std::string* why) {
    hex.clear();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        if (why) *why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    Md5 md5;
    unsigned char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) md5.Update(buffer, n);
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may change errno.
    const int error = errno;
    std::fclose(in);
    if (failed) {
        if (why) *why = "cannot read " + path + ": " + std::strerror(error);
        return false;
    }
    hex = md5.HexDigest();
    return true;
}

std::string ToHex(const unsigned char* bytes, std::size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0xAF gives 'a' and then 'f'.
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 0xF];
    }
    return hex;
}

}  // namespace engine
