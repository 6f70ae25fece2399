#include "net/aes_ecb.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/log/log.h"

namespace {

struct CipherDeleter {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Fetched once: an implicit fetch on every init costs more than the encryption of a body.
struct Ciphers {
    std::unique_ptr<EVP_CIPHER, CipherDeleter> aes128{EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr)};
    std::unique_ptr<EVP_CIPHER, CipherDeleter> aes192{EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr)};
    std::unique_ptr<EVP_CIPHER, CipherDeleter> aes256{EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)};
};

const EVP_CIPHER* CipherFor(std::size_t keyLength) {
    static const Ciphers ciphers;
    switch (keyLength) {
        case 16: return ciphers.aes128.get();
        case 24: return ciphers.aes192.get();
        case 32: return ciphers.aes256.get();
        default: return nullptr;
    }
}

// One context per thread, remembering what it was last set up for: re-keying a context that
// already holds the cipher skips the provider set-up, the larger part of an init.
struct ThreadContext {
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> ctx{EVP_CIPHER_CTX_new()};
    const EVP_CIPHER* cipher = nullptr;
    int encrypt = -1;
};

ThreadContext& Context() {
    thread_local ThreadContext context;
    return context;
}

std::string OpenSslError() {
    const unsigned long code = ERR_get_error();
    if (code == 0) return "unknown OpenSSL error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// Runs whole blocks through the cipher: in and out have `length` bytes, a multiple of 16.
bool Crypt(bool encrypt, const std::uint8_t* in, std::size_t length, std::span<const std::uint8_t> key,
           std::uint8_t* out, const std::uint8_t* tail = nullptr, std::size_t tailLength = 0) {
    const EVP_CIPHER* cipher = CipherFor(key.size());
    if (!cipher) {
        engine::Log::Error("AES key of " + std::to_string(key.size()) + " bytes; it must be 16, 24 or 32 bytes");
        return false;
    }
    ThreadContext& context = Context();
    EVP_CIPHER_CTX* ctx = context.ctx.get();
    const int enc = encrypt ? 1 : 0;
    const bool same = context.cipher == cipher && context.encrypt == enc;
    // Padding is off: bodies are padded with zeros here, and no final block is ever asked for.
    if (!ctx || EVP_CipherInit_ex2(ctx, same ? nullptr : cipher, key.data(), nullptr, enc, nullptr) != 1 ||
        (!same && EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)) {
        context.cipher = nullptr;
        engine::Log::Error("AES setup failed: " + OpenSslError());
        return false;
    }
    context.cipher = cipher;
    context.encrypt = enc;
    int written = 0;
    if (length > 0 && EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(length)) != 1) {
        engine::Log::Error("AES failed: " + OpenSslError());
        return false;
    }
    if (tailLength > 0) {
        // The last partial block, zero-padded, without copying the whole body first.
        std::uint8_t block[16] = {};
        std::memcpy(block, tail, tailLength);
        int more = 0;
        if (EVP_CipherUpdate(ctx, out + length, &more, block, 16) != 1) {
            engine::Log::Error("AES failed: " + OpenSslError());
            return false;
        }
    }
    return true;
}

}  // namespace

bool AesEcb::EncryptInto(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key, std::uint8_t* out) {
    const std::size_t whole = data.size() / 16 * 16;
    return Crypt(true, data.data(), whole, key, out, data.data() + whole, data.size() - whole);
}

std::vector<std::uint8_t> AesEcb::Encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key) {
    std::vector<std::uint8_t> out(PaddedLength(data.size()));
    if (!EncryptInto(data, key, out.data())) return {};
    return out;
}

std::vector<std::uint8_t> AesEcb::Decrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key) {
    if (data.size() % 16 != 0) {
        engine::Log::Error("AES decrypt of " + std::to_string(data.size()) + " bytes; it must be whole 16-byte blocks");
        return {};
    }
    std::vector<std::uint8_t> out(data.size());
    if (!Crypt(false, data.data(), data.size(), key, out.data())) return {};
    return out;
}
