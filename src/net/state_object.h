#pragma once
// The receive buffer of a Transporter: one asynchronous read fills at most these bytes. `buffer`
// is where the next read goes: the transport's own array, or a window of at most BufferSize
// bytes into memory lent to it by the receiver (see Transporter::lend).

#include <array>
#include <cstdint>
#include <span>

struct StateObject {
    static constexpr int BufferSize = 1024;
    std::array<std::uint8_t, BufferSize> own{};
    std::span<std::uint8_t> buffer{own};

    StateObject() = default;
    StateObject(const StateObject&) = delete;
    StateObject& operator=(const StateObject&) = delete;
};
