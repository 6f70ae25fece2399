#pragma once
// AES in ECB mode with zero padding, as the game server scrambles bodies: the data is extended
// with 0x00 bytes to the next multiple of 16 (nothing added when it already is one; empty data
// gives empty output), and decryption keeps those zero bytes. A 16-, 24- or 32-byte key selects
// AES-128, -192 or -256. Any other key length, or ciphertext that is not whole blocks, is logged
// as an error and gives an empty result. Safe to call from any thread.

#include <cstdint>
#include <span>
#include <vector>

class AesEcb {
public:
    static std::size_t PaddedLength(std::size_t length) { return (length + 15) / 16 * 16; }

    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);

    // Encrypts into `out`, which has room for PaddedLength(data.size()) bytes. False (logged)
    // on a bad key or a cipher failure.
    static bool EncryptInto(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key, std::uint8_t* out);
};
