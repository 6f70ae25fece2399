#pragma once
// MD5 as the resource lists carry it: 32 lowercase hexadecimal digits, each byte as two digits,
// most significant first. Fed in pieces (a download checks its bytes as they arrive) or at once.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* data, std::size_t size);
    // Starts over, as if nothing had been fed.
    void Reset();
    // The digest of everything fed so far; the hash is then spent.
    std::string HexDigest();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string Md5Hex(std::string_view bytes);

// The MD5 of a file's bytes in `hex`; false with the reason when it cannot be read.
bool FileMd5Hex(const std::string& path, std::string& hex, std::string* why = nullptr);

// Bytes as lowercase hexadecimal digits.
std::string ToHex(const unsigned char* bytes, std::size_t size);

}  // namespace engine
