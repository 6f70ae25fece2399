#include "engine/asset/raw_inflate.h"

#include <zlib.h>

#include <algorithm>

namespace engine {

namespace {

// The calling thread's stream, made on its first entry and ended with the thread.
class ThreadInflater {
public:
    ThreadInflater() { ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~ThreadInflater() {
        if (ready_) inflateEnd(&z_);
    }
    ThreadInflater(const ThreadInflater&) = delete;
    ThreadInflater& operator=(const ThreadInflater&) = delete;

    z_stream* Start() {
        if (!ready_) return nullptr;
        if (used_ && inflateReset(&z_) != Z_OK) return nullptr;
        used_ = true;
        // A reset keeps the buffers of the last entry: none of them is this one's.
        z_.next_in = Z_NULL;
        z_.avail_in = 0;
        z_.next_out = Z_NULL;
        z_.avail_out = 0;
        return &z_;
    }

private:
    z_stream z_{};
    bool ready_ = false;
    bool used_ = false;
};

// The most given to zlib in one call (its counts are 32-bit); large entries go through in steps.
constexpr std::size_t kInflateStep = 1u << 20;

std::string ZlibMessage(const z_stream& z, int rc) {
    if (z.msg) return z.msg;
    return "zlib error " + std::to_string(rc);
}

}  // namespace

bool InflateRaw(std::string_view compressed, char* out, std::size_t size, std::uint32_t crc, std::string& error) {
    thread_local ThreadInflater inflater;
    z_stream* z = inflater.Start();
    if (!z) {
        error = "the decompressor cannot be set up";
        return false;
    }
    const auto* in = reinterpret_cast<const Bytef*>(compressed.data());
    std::size_t inLeft = compressed.size();
    auto* dst = reinterpret_cast<Bytef*>(out);
    std::size_t outLeft = size;
    // Once all `size` bytes are out, one more byte of room shows whether the stream would give
    // more: it must end there.
    Bytef probe;
    bool probing = false;
    for (;;) {
        if (z->avail_in == 0 && inLeft > 0) {
            z->next_in = const_cast<Bytef*>(in);
            z->avail_in = static_cast<uInt>(std::min(inLeft, kInflateStep));
            in += z->avail_in;
            inLeft -= z->avail_in;
        }
        if (z->avail_out == 0) {
            if (outLeft > 0) {
                z->next_out = dst;
                z->avail_out = static_cast<uInt>(std::min(outLeft, kInflateStep));
                dst += z->avail_out;
                outLeft -= z->avail_out;
            } else if (!probing) {
                z->next_out = &probe;
                z->avail_out = 1;
                probing = true;
            } else {
                error = "it holds more than the " + std::to_string(size) + " bytes it should";
                return false;
            }
        }
        // Z_FINISH: no sliding window is kept once the stream is done, which for a small entry
        // is all of it.
        const int rc = inflate(z, Z_FINISH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR) {
            if (z->avail_out == 0 || (z->avail_in == 0 && inLeft > 0)) continue;  // room or input follows
            error = "its compressed data ends early";
            return false;
        }
        if (rc == Z_OK) continue;
        error = rc == Z_DATA_ERROR ? "its compressed data is invalid: " + ZlibMessage(*z, rc) : ZlibMessage(*z, rc);
        return false;
    }
    if (probing && z->avail_out == 0) {
        error = "it holds more than the " + std::to_string(size) + " bytes it should";
        return false;
    }
    if (z->total_out != size) {
        error = "it holds " + std::to_string(z->total_out) + " bytes, not " + std::to_string(size);
        return false;
    }
    uLong sum = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < size;) {
        const auto n = static_cast<uInt>(std::min(size - at, kInflateStep));
        sum = crc32(sum, reinterpret_cast<const Bytef*>(out + at), n);
        at += n;
    }
    if (static_cast<std::uint32_t>(sum) != crc) {
        error = "CRC error";
        return false;
    }
    return true;
}

}  // namespace engine
