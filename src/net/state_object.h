#pragma once
// The receive buffer of a Transporter: one asynchronous read fills at most these bytes.

#include <array>
#include <cstdint>

struct StateObject {
    static constexpr int BufferSize = 1024;
    std::array<std::uint8_t, BufferSize> buffer{};
};
