#include "net/aes_ecb.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>
#include <string>

#include "engine/log/log.h"

// libgcrypt rather than OpenSSL's EVP: every request frame has a key of its own, and EVP's
// re-keying (parameter look-ups around the key schedule) costs twice what this takes for a
// whole small body.

namespace {

// The library set up once per process, before any thread uses it: no secure memory (no key
// here outlives a frame), initialisation finished unless the program has done it already.
bool Ready() {
    static const bool ready = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    return ready;
}

int AlgorithmFor(std::size_t keyLength) {
    switch (keyLength) {
        case 16: return GCRY_CIPHER_AES128;
        case 24: return GCRY_CIPHER_AES192;
        case 32: return GCRY_CIPHER_AES256;
        default: return 0;
    }
}

// One handle per key size and thread (a handle is not safe to share), opened on first use:
// re-keying an open handle is only the key schedule.
struct ThreadHandles {
    gcry_cipher_hd_t handles[3] = {nullptr, nullptr, nullptr};
    ~ThreadHandles() {
        for (gcry_cipher_hd_t h : handles)
            if (h) gcry_cipher_close(h);
    }
};

std::string GcryptError(gcry_error_t error) { return std::string(gcry_strsource(error)) + ": " + gcry_strerror(error); }

// The handle for `key`, keyed; null (logged) on a bad key or a library failure.
gcry_cipher_hd_t Keyed(std::span<const std::uint8_t> key) {
    const int algorithm = AlgorithmFor(key.size());
    if (!algorithm) {
        engine::Log::Error("AES key of " + std::to_string(key.size()) + " bytes; it must be 16, 24 or 32 bytes");
        return nullptr;
    }
    if (!Ready()) {
        engine::Log::Error("AES setup failed: libgcrypt is older than the one this program was built with");
        return nullptr;
    }
    thread_local ThreadHandles thread;
    gcry_cipher_hd_t& handle = thread.handles[key.size() / 8 - 2];
    if (!handle) {
        if (const gcry_error_t error = gcry_cipher_open(&handle, algorithm, GCRY_CIPHER_MODE_ECB, 0)) {
            handle = nullptr;
            engine::Log::Error("AES setup failed: " + GcryptError(error));
            return nullptr;
        }
    }
    if (const gcry_error_t error = gcry_cipher_setkey(handle, key.data(), key.size())) {
        engine::Log::Error("AES setup failed: " + GcryptError(error));
        return nullptr;
    }
    return handle;
}

// Runs whole blocks through the cipher: in and out have `length` bytes, a multiple of 16; then
// the partial block `tail`, zero-padded, without copying the whole body first.
bool Crypt(bool encrypt, const std::uint8_t* in, std::size_t length, std::span<const std::uint8_t> key,
           std::uint8_t* out, const std::uint8_t* tail = nullptr, std::size_t tailLength = 0) {
    gcry_cipher_hd_t handle = Keyed(key);
    if (!handle) return false;
    auto run = [&](std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
        const gcry_error_t error =
            encrypt ? gcry_cipher_encrypt(handle, to, n, from, n) : gcry_cipher_decrypt(handle, to, n, from, n);
        if (error) engine::Log::Error("AES failed: " + GcryptError(error));
        return !error;
    };
    if (length > 0 && !run(out, in, length)) return false;
    if (tailLength > 0) {
        std::uint8_t block[16] = {};
        std::memcpy(block, tail, tailLength);
        if (!run(out + length, block, 16)) return false;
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
